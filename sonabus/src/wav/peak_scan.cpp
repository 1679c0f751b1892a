/*
 * Reads a loaded file's data chunk in 64 KB chunks. It tracks the largest absolute sample, counts
 * the all-zero frames at the start and reports progress. The scan returns early once the peak
 * reaches full scale.
 */
#include "wav/peak_scan.h"

#include <algorithm>
#include <vector>

#include "core/sample_math.h"

namespace velmora::sonabus {

ProgressCallback g_peakCallback = nullptr;

namespace {
constexpr uint64_t kCallbackEvery = 32768;  // bytes
constexpr size_t kChunkBytes = 1 << 16;
constexpr int32_t kFullScale = 32767;
}  // namespace

PeakScan ScanPeak(WaveFile& wave, ProgressCallback callback) {
  PeakScan scan;
  std::FILE* f = wave.file();
  std::vector<uint8_t> chunk(kChunkBytes);
  uint64_t bytes = 0;
  uint64_t remaining = wave.dataSize();
  bool inLeadingSilence = true;
  int16_t left = 0;
  while (remaining > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, remaining));
    // Masking off the low bit keeps whole samples only, so an odd last byte of a read is dropped.
    const size_t got = std::fread(chunk.data(), 1, want, f) & ~size_t{1};
    if (got == 0) break;
    remaining -= got;
    for (size_t i = 0; i < got; i += 2) {
      const int16_t sample = LoadSample(chunk.data() + i);
      bytes += 2;
      // A nonzero answer sets the peak to kStoppedPeak, which is above full scale, so the check
      // below ends the scan with stopped set.
      if (bytes % kCallbackEvery == 0 && callback &&
          callback(static_cast<int32_t>(bytes / 4)) != 0)
        scan.peak = kStoppedPeak;
      scan.peak = std::max<int32_t>(scan.peak, sample < 0 ? -int32_t{sample} : sample);
      // A frame is silent when both of its samples are zero.
      if (bytes % 4 == 2) {
        left = sample;
      } else if (inLeadingSilence) {
        if (left == 0 && sample == 0) ++scan.leadingSilentFrames;
        else inLeadingSilence = false;
      }
      if (scan.peak >= kFullScale) {
        scan.stopped = true;
        return scan;
      }
    }
    if (got < want) break;
  }
  return scan;
}

}  // namespace velmora::sonabus

#include <algorithm>
#include <vector>

#include "core/cd_format.h"
#include "effects/volume.h"
#include "wav/peak_scan.h"
#include "wav/stream_writer.h"
#include "wav/wav_utilities.h"

namespace velmora::sonabus {

int32_t MaxPeak(const char* fileName, ProgressCallback callback) {
  WaveFile wave;
  if (!wave.Load(fileName)) return 0;
  wave.Rewind();
  g_peakCallback = callback;
  return ScanPeak(wave, g_peakCallback).peak;
}

namespace {
// Frames at the end of [start, end) whose both samples are zero, read backwards.
uint32_t TrailingSilentFrames(WaveFile& wave, uint32_t start, uint32_t end) {
  constexpr uint32_t kChunkFrames = 16384;
  std::vector<uint32_t> frames(kChunkFrames);
  uint32_t silent = 0;
  while (end > start) {
    const uint32_t n = std::min(kChunkFrames, end - start);
    const uint32_t first = end - n;
    fseeko(wave.file(), static_cast<off_t>(uint64_t{wave.dataOffset()} + uint64_t{first} * 4),
           SEEK_SET);
    if (std::fread(frames.data(), 4, n, wave.file()) != n) break;
    for (uint32_t i = n; i-- > 0;) {
      if (frames[i] != 0) return silent;
      ++silent;
    }
    end = first;
  }
  return silent;
}
}  // namespace

bool Normalize(const char* fileName, ProgressCallback callback) {
  int32_t gain = 0;
  StreamWriter::Result rendered = StreamWriter::Result::NotReady;
  {
    WaveFile wave;
    if (!wave.Load(fileName)) return false;
    wave.Rewind();
    g_peakCallback = callback;
    const PeakScan scan = ScanPeak(wave, g_peakCallback);
    // Already at full scale, stopped by the callback, or all silence: nothing to do.
    if (scan.stopped || scan.peak == 0) return true;

    uint32_t end = std::min<uint64_t>(wave.endFrame(), wave.dataSize() / kBytesPerFrame);
    const uint32_t leading = static_cast<uint32_t>(scan.leadingSilentFrames);
    end -= TrailingSilentFrames(wave, leading, end);
    wave.SetParam(leading, end, 0);
    wave.Rewind();

    Volume volume;
    volume.Connect(&wave);
    gain = 32767000 / scan.peak;
    volume.gain.set(gain);
    // The render goes to a temporary beside the file that replaces it only when
    // complete: a failed or stopped render leaves the file as it was.
    StreamWriter writer;
    if (writer.Init(&volume, fileName, StreamWriter::Target::kReplaceInPlace)) {
      rendered = writer.Start(g_peakCallback);
    }
  }
  return rendered == StreamWriter::Result::Finished ||
         rendered == StreamWriter::Result::StoppedByCallback;
}

}  // namespace velmora::sonabus

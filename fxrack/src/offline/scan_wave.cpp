/*
 * Measures a WAV file in two passes: forward in blocks for the leading digital silence and the
 * peak, stopping early once the peak reaches 0.99, then backward in whole blocks from the end to
 * find the last frame with sound.
 */
#include "offline/scan_wave.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/sample_format.h"
#include "offline/wave_reader.h"

namespace velmora::fxrack {
namespace {

constexpr int64_t kBlockFrames = 32768;
constexpr float kTargetPeak = 0.99f;
// Lies above 0.99, so setting it on a cancel stops the forward loop and yields gain 0.
constexpr float kCancelledPeak = 2.0f;

}  // namespace

ScanResult ScanWave(const std::string& path, PercentCallback progress) {
  ScanResult result;
  WaveReader reader;
  if (!reader.Open(path)) return result;
  const int64_t total = reader.Frames();
  std::vector<float> block(FloatsFor(kBlockFrames));
  int64_t leading = 0;
  int64_t end = total;
  float peak = 0;
  bool soundSeen = false;
  for (int64_t position = 0; position < total && peak < kTargetPeak;) {
    const int64_t n = std::min(kBlockFrames, total - position);
    if (!reader.Read(position, n, block.data())) return ScanResult{};  // cut short: unreadable
    for (int64_t i = 0; i < n; ++i) {
      const float l = block[2 * i], r = block[2 * i + 1];
      // Leading silence ends at the first frame with any non-zero channel; zeros after it are not
      // counted.
      if (!soundSeen) {
        if (l == 0.0f && r == 0.0f) {
          ++leading;
        } else {
          soundSeen = true;
        }
      }
      peak = std::max({peak, std::fabs(l), std::fabs(r)});
    }
    position += n;
    if (progress && progress(Percent(position, total)) != 0) peak = kCancelledPeak;
  }
  // A peak of exactly 0.99 also stops the loop and gives gain 1.
  result.gain = peak <= kTargetPeak ? kTargetPeak / peak : 0.0f;  // no sound at all: infinite

  if (total > kBlockFrames) {
    soundSeen = false;
    for (int64_t position = total; !soundSeen && position >= kBlockFrames;
         position -= kBlockFrames) {
      if (!reader.Read(position - kBlockFrames, kBlockFrames, block.data())) return ScanResult{};
      for (int64_t i = kBlockFrames - 1; i >= 0 && !soundSeen; --i) {
        if (block[2 * i] == 0.0f && block[2 * i + 1] == 0.0f) {
          --end;
        } else {
          soundSeen = true;
        }
      }
    }
  }
  result.leadingSilence = static_cast<int32_t>(std::min<int64_t>(leading, INT32_MAX));
  result.endOfSound = static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
  return result;
}

}  // namespace velmora::fxrack

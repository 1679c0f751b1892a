#include "effects/varispeed.h"

#include <algorithm>
#include <cstdint>

namespace velmora::fxrack {

void Varispeed::SetParam(int32_t percent) {
  percent_ = std::clamp(percent, kMinPercent, kMaxPercent);
}

int32_t Varispeed::Request() {
  const int64_t wanted = RequestNext();
  return static_cast<int32_t>(std::min<int64_t>(wanted * percent_ / 100, INT32_MAX));
}

int32_t Varispeed::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const int64_t percent = percent_;
  if (percent == 100 || frames <= 0) return PassOn(frames, buffer);
  const int64_t n = frames;
  const int64_t m = std::min<int64_t>(n * 100 / percent, INT32_MAX);
  if (m <= 0) return 0;
  // Source frame of output frame j: (j * step) >> 14, step = n / m in 14-bit fixed point.
  const int64_t step = n * 16384 / m;
  float* out = buffer;
  if (m > n) {
    stretched_.resize(2 * static_cast<size_t>(m));
    out = stretched_.data();
  }
  // Shrinking in place reads at or ahead of where it writes, so nothing is read after
  // it was overwritten.
  for (int64_t j = 0; j < m; ++j) {
    const int64_t from = (j * step) >> 14;
    out[2 * j] = buffer[2 * from];
    out[2 * j + 1] = buffer[2 * from + 1];
  }
  return PassOn(static_cast<int32_t>(m), out);
}

}  // namespace velmora::fxrack

/*
 * Mixes each channel with the other by (1 ± width) / 2.
 */
#include "effects/stereo_width.h"

namespace velmora::fxrack {

int32_t StereoWidth::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const float same = (1 + width_) / 2;
  // Example: width 2 gives 1.5 of a channel's own signal minus 0.5 of the other.
  const float other = (1 - width_) / 2;
  for (int32_t i = 0; i < frames; ++i) {
    const float left = buffer[2 * i];
    const float right = buffer[2 * i + 1];
    buffer[2 * i] = same * left + other * right;
    buffer[2 * i + 1] = same * right + other * left;
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

/*
 * Applies per-channel gains, worked out from the volume and the stored pan, to the block and then
 * passes the block on.
 */
#include "effects/volume_pan.h"

#include <algorithm>
#include <cmath>

namespace velmora::fxrack {

void VolumePan::SetParam(float volume, float pan) {
  volume_ = volume;
  pan_ = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
}

int32_t VolumePan::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  // Each parameter is read once, so the whole block uses one pair of gains.
  const float volume = volume_;
  const float pan = pan_;
  // Example: volume 0.8 and pan 0.5 give left 0.4 and right 0.8.
  const float left = pan >= 0 ? volume * (1 - pan) : volume;
  const float right = pan >= 0 ? volume : volume * (1 + pan);
  for (int32_t i = 0; i < frames; ++i) {
    buffer[2 * i] *= left;
    buffer[2 * i + 1] *= right;
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

/*
 * Passes each block to the shared echo ring with each channel's delay, mix and feedback
 * parameters.
 */
#include "effects/stereo_delay.h"

namespace velmora::fxrack {

int32_t StereoDelay::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  ring_.Run(buffer, frames, {leftFrames_, leftMix_, leftFeedback_},
            {rightFrames_, rightMix_, rightFeedback_});
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

/*
 * Runs the echo ring with the same delay, mix and feedback on both channels, then forwards the
 * block.
 */
#include "effects/delay.h"

namespace velmora::fxrack {

int32_t Delay::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const EchoRing::Channel both{delayFrames_, mix_, feedback_};
  ring_.Run(buffer, frames, both, both);
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

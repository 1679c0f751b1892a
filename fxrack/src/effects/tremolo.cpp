/*
 * Multiplies each stereo frame by an LFO gain, and keeps a running frame counter so the wave
 * continues from one block to the next.
 */
#include "effects/tremolo.h"

#include "effects/lfo.h"

namespace velmora::fxrack {

int32_t Tremolo::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const double depth = depth_;
  const float rate = rate_;
  const int32_t shape = shape_;
  for (int32_t i = 0; i < frames; ++i) {
    const double lfo = LfoValue(shape, LfoPhase(counter_++, rate));
    // Example: lfo 1 and depth 0.5 give a gain of 0.75.
    const float gain = static_cast<float>((lfo * depth + 1) / 2);
    buffer[2 * i] *= gain;
    buffer[2 * i + 1] *= gain;
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

/*
 * Filters each channel of interleaved blocks through its own four-stage ladder, with coefficients
 * worked out once per block from the cutoff and resonance.
 */
#include "effects/resonator.h"

#include <cmath>

namespace velmora::fxrack {

int32_t Resonator::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const float f = cutoffHz_ * 2.0f / 44100.0f;
  const float k = 3.6f * f - 1.6f * f * f - 1.0f;
  const float p = (k + 1.0f) * 0.5f;
  // Example: 3000 Hz gives f ≈ 0.136, k ≈ -0.540, p ≈ 0.230 and, at resonance 1, r ≈ 2.91.
  const float r = resonance_ * std::exp((1.0f - p) * 1.386249f);
  const float gain = inputGain_;
  for (int32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      Ladder& ladder = ladders_[static_cast<size_t>(c)];
      float& sample = buffer[2 * i + c];
      // The feedback uses the last stage's output from the previous sample.
      const float x = gain * sample - r * ladder.stage[3];
      float in = x;
      float previousIn = ladder.input;
      ladder.input = x;
      for (size_t s = 0; s < 4; ++s) {
        float y = (in + previousIn) * p - k * ladder.stage[s];
        if (s == 3) y -= y * y * y / 6.0f;
        previousIn = ladder.stage[s];
        ladder.stage[s] = y;
        in = y;
      }
      sample = ladder.stage[3];
    }
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

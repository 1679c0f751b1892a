/*
 * A ring of interleaved stereo floats stores the dry input. Each frame reads two taps swept by
 * sines a quarter cycle apart: the left tap is forced onto an even index and the right one onto an
 * odd index. It then writes the new pair and steps the write position down by two, wrapping to the
 * top of the span.
 */
#include "effects/chorus.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/primitives.h"
#include "effects/modulated_delay.h"

namespace velmora::fxrack {

Chorus::Chorus() : memory_(kMemoryFloats, 0.0f) {}

void Chorus::SetParam(float depthMs, float rate, float mix) {
  // std::clamp passes NaN through unchanged, so NaN is mapped to the minimum depth explicitly.
  depthMs_ = std::isnan(depthMs) ? 0.1f : std::clamp(depthMs, 0.1f, 80.0f);
  rate_ = rate;
  mix_ = mix;
}

int32_t Chorus::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const int64_t span = SweepSpan(depthMs_);  // 8 .. 7056 floats, all of it in use
  const float rate = rate_;
  const float mix = mix_;
  float* memory = memory_.data();
  for (int32_t i = 0; i < frames; ++i) {
    const double phi = SweepPhase(counter_++, rate);
    const int64_t leftTap =
        ((SweepTap(std::sin(phi), span, 0, span + 1) & ~int64_t{1}) + write_) % span;
    const int64_t rightTap =
        ((SweepTap(std::sin(phi + std::numbers::pi / 2), span, 0, span + 1) | 1) + write_) %
        span;
    const float delayedLeft = memory[leftTap];
    const float delayedRight = memory[rightTap];
    float& left = buffer[2 * i];
    float& right = buffer[2 * i + 1];
    memory[write_] = left;
    memory[write_ + 1] = right;
    left = delayedLeft * mix + left;
    right = delayedRight * mix + right;
    write_ -= 2;
    if (write_ < 0) write_ = (span - 2) & ~int64_t{1};
  }
  dsp::Clip(buffer, 2 * static_cast<size_t>(std::max(frames, 0)));
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

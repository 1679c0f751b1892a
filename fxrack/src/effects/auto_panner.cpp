/*
 * Each frame advances a running sample counter, derives the LFO phase from it and the rate, and
 * lowers one channel by the LFO's magnitude before passing the block on.
 */
#include "effects/auto_panner.h"

#include "effects/lfo.h"

namespace velmora::fxrack {

int32_t AutoPanner::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const float rate = rate_;
  const int32_t shape = shape_;
  for (int32_t i = 0; i < frames; ++i) {
    const float lfo = static_cast<float>(LfoValue(shape, LfoPhase(counter_++, rate)));
    if (lfo >= 0) {
      buffer[2 * i] *= 1 - lfo;
    } else {
      buffer[2 * i + 1] *= 1 + lfo;
    }
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

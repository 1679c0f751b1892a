/*
 * Scales both channels by an ADSR level. The level comes from each frame's phase within the
 * period, taken from a running frame counter.
 */
#include "effects/envelope.h"

namespace velmora::fxrack {

double Envelope::LevelAt(double t, double peak, double sustain, double attack, double decay,
                         double release) {
  if (t < attack) return peak * t / attack;
  // For example, with peak 1.5, sustain 0.7, attack 0.05 and decay 0.2, t = 0.15 gives 1.5 - 0.8 ×
  // 0.5 = 1.1.
  if (t < attack + decay) return peak + (sustain - peak) * (t - attack) / decay;
  if (t <= 1 - release) return sustain;
  return sustain * (1 - t) / release;
}

int32_t Envelope::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const int32_t period = period_;
  if (period > 0) {
    const double peak = peak_, sustain = sustain_, attack = attack_, decay = decay_,
                 release = release_;
    for (int32_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(counter_++ % period) / period;
      const float level = static_cast<float>(LevelAt(t, peak, sustain, attack, decay, release));
      buffer[2 * i] *= level;
      buffer[2 * i + 1] *= level;
    }
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

// A repeating attack-decay-sustain-release envelope over a period of frames; attack,
// decay and release are fractions of the period. Period 0 (or below) turns it off.
#pragma once

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class Envelope : public ProcessingObject {
 public:
  void SetParam(float peak, float sustain, float attack, float decay, float release,
                int32_t period) {
    peak_ = peak;
    sustain_ = sustain;
    attack_ = attack;
    decay_ = decay;
    release_ = release;
    period_ = period;
  }
  int32_t Process(int32_t frames, float* buffer) override;

  // The envelope's level at phase t (0 .. 1) of the period.
  static double LevelAt(double t, double peak, double sustain, double attack, double decay,
                        double release);

 private:
  FloatParam peak_{1.5f};
  FloatParam sustain_{0.7f};
  FloatParam attack_{0.05f};
  FloatParam decay_{0.2f};
  FloatParam release_{0.25f};
  IntParam period_{0};
  int64_t counter_ = 0;
};

}  // namespace velmora::fxrack

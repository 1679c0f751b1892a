// Resonant four-pole low-pass per channel (four one-pole stages in a ladder with the
// output fed back by the resonance, the last stage gently saturated).
#pragma once

#include <array>

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class Resonator : public ProcessingObject {
 public:
  void SetParam(float cutoffHz, float resonance, float inputGain) {
    cutoffHz_ = cutoffHz;
    resonance_ = resonance;
    inputGain_ = inputGain;
  }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  struct Ladder {
    float input = 0;                 // the first stage's previous input
    std::array<float, 4> stage{};    // each stage's previous output
  };
  FloatParam cutoffHz_{3000.0f};
  FloatParam resonance_{1.0f};
  FloatParam inputGain_{1.0f};
  std::array<Ladder, 2> ladders_;
};

}  // namespace velmora::fxrack

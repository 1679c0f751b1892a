// Distortion: mode 1 turns every sample into +-sqrt(2 - x^2) with its sign (hard,
// full-scale square-like), any other mode amplifies by `gain`; then the output is clipped.
#pragma once

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class Distortion : public ProcessingObject {
 public:
  void SetParam(float gain, int32_t mode) {
    gain_ = gain;
    mode_ = mode;
  }
  float Gain() const { return gain_; }
  int32_t Mode() const { return mode_; }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  FloatParam gain_{5.0f};
  IntParam mode_{0};
};

}  // namespace velmora::fxrack

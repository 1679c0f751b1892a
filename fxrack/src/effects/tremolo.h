// Tremolo: both channels follow a gain between (1 - depth) / 2 and (1 + depth) / 2 that
// an LFO of `rate` Hz and shape 0 sine, 1 square, 2 triangle moves.
#pragma once

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class Tremolo : public ProcessingObject {
 public:
  void SetParam(float depth, float rate, int32_t shape) {
    depth_ = depth;
    rate_ = rate;
    shape_ = shape;
  }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  FloatParam depth_{0.5f};
  FloatParam rate_{1.0f};
  IntParam shape_{0};
  int64_t counter_ = 0;
};

}  // namespace velmora::fxrack

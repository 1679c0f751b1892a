// Auto-panner: an LFO of `rate` Hz (shape 0 sine, 1 square, 2 triangle) swings the sound:
// while it is positive the left channel is turned down by its value, while negative the
// right one.
#pragma once

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class AutoPanner : public ProcessingObject {
 public:
  void SetParam(float rate, int32_t shape) {
    rate_ = rate;
    shape_ = shape;
  }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  FloatParam rate_{1.0f};
  IntParam shape_{0};
  int64_t counter_ = 0;
};

}  // namespace velmora::fxrack

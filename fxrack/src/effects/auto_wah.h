// Auto-wah: per channel the input's envelope moves a resonant band-pass between a tenth
// of the maximum frequency and the maximum, and raises its gain.
//
// The filter states and coefficients are one set per channel for the whole library, so
// only one AutoWah sounds right at a time (two running at once share and disturb one
// filter). A lock keeps such sharing well defined: one block at a time.
#pragma once

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class AutoWah : public ProcessingObject {
 public:
  void SetParam(float maxHz, float q) {
    maxHz_ = maxHz;
    q_ = q;
  }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  FloatParam maxHz_{3000.0f};
  FloatParam q_{1.0f};
};

}  // namespace velmora::fxrack

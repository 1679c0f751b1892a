// Echo: the signal plus itself `delay` frames (up to two seconds) earlier at `mix`, with
// `feedback` of the delayed signal kept in the memory for repeated echoes.
#pragma once

#include "core/node.h"
#include "core/param.h"
#include "effects/echo_ring.h"

namespace velmora::fxrack {

class Delay : public ProcessingObject {
 public:
  // Delays outside 0 .. 88200 frames are limited to that range when used.
  void SetParam(int32_t delayFrames, float mix, float feedback) {
    delayFrames_ = delayFrames;
    mix_ = mix;
    feedback_ = feedback;
  }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  IntParam delayFrames_{22050};
  FloatParam mix_{0.5f};
  FloatParam feedback_{0.9f};
  EchoRing ring_;
};

}  // namespace velmora::fxrack

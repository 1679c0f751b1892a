// Echo with its own delay, mix and feedback for each channel, in one shared memory.
#pragma once

#include "core/node.h"
#include "core/param.h"
#include "effects/echo_ring.h"

namespace velmora::fxrack {

class StereoDelay : public ProcessingObject {
 public:
  // Delays outside 0 .. 88200 frames are limited to that range when used.
  void SetParam(int32_t leftFrames, float leftMix, float leftFeedback, int32_t rightFrames,
                float rightMix, float rightFeedback) {
    leftFrames_ = leftFrames;
    leftMix_ = leftMix;
    leftFeedback_ = leftFeedback;
    rightFrames_ = rightFrames;
    rightMix_ = rightMix;
    rightFeedback_ = rightFeedback;
  }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  IntParam leftFrames_{22050};
  FloatParam leftMix_{0.5f};
  FloatParam leftFeedback_{0.9f};
  IntParam rightFrames_{22050};
  FloatParam rightMix_{0.5f};
  FloatParam rightFeedback_{0.9f};
  EchoRing ring_;
};

}  // namespace velmora::fxrack

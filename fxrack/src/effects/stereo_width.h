// Stereo width: 1 leaves the image, 0 makes both channels the mid signal, above 1 widens.
#pragma once

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class StereoWidth : public ProcessingObject {
 public:
  void SetParam(float width) { width_ = width; }
  float Width() const { return width_; }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  FloatParam width_{1.0f};
};

}  // namespace velmora::fxrack

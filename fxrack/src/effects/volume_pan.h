// Volume and balance: pan 0 leaves both channels, pan 1 silences the left, -1 the right.
#pragma once

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class VolumePan : public ProcessingObject {
 public:
  // The pan is clamped to -1 .. 1 (not a number counts as 0) and stored so.
  void SetParam(float volume, float pan);
  float Volume() const { return volume_; }
  float Pan() const { return pan_; }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  FloatParam volume_{1.0f};
  FloatParam pan_{0.0f};
};

}  // namespace velmora::fxrack

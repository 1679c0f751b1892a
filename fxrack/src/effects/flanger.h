// Flanger: the signal plus a copy delayed by 0 .. depth ms that an LFO sweeps, with the
// delayed signal fed back into the memory; the block is clipped to the output range.
#pragma once

#include <vector>

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class Flanger : public ProcessingObject {
 public:
  static constexpr size_t kMemoryFloats = 5000;
  static constexpr int64_t kTapOffset = 250;  // floats between the write index and the taps

  Flanger();
  // The depth is clamped to 0.1 .. 20 ms (not a number counts as 0.1).
  void SetParam(float depthMs, float feedback, float rate, float mix);
  float DepthMs() const { return depthMs_; }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  FloatParam depthMs_{2.0f};
  FloatParam feedback_{0.8f};
  FloatParam rate_{0.5f};
  FloatParam mix_{0.7f};
  std::vector<float> memory_;
  int64_t write_ = 176;
  int64_t counter_ = 0;
};

}  // namespace velmora::fxrack

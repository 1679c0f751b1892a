// Chorus: the signal plus a copy delayed by 0 .. depth ms that an LFO sweeps; the memory
// holds the dry input only (no feedback).
#pragma once

#include <vector>

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class Chorus : public ProcessingObject {
 public:
  static constexpr size_t kMemoryFloats = 10000;

  Chorus();
  // The depth is clamped to 0.1 .. 80 ms (not a number counts as 0.1).
  void SetParam(float depthMs, float rate, float mix);
  float DepthMs() const { return depthMs_; }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  FloatParam depthMs_{20.0f};
  FloatParam rate_{0.5f};
  FloatParam mix_{0.7f};
  std::vector<float> memory_;
  int64_t write_ = 1764;
  int64_t counter_ = 0;
};

}  // namespace velmora::fxrack

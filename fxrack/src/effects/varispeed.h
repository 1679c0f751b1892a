// Varispeed ("quick pitch"): plays faster or slower by `percent` (50 .. 200), changing
// pitch and length together. It asks percent / 100 times what the graph below wants and
// hands on 100 / percent times what it receives, by nearest-sample stepping.
#pragma once

#include <vector>

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class Varispeed : public ProcessingObject {
 public:
  static constexpr int32_t kMinPercent = 50;
  static constexpr int32_t kMaxPercent = 200;

  void SetParam(int32_t percent);
  int32_t Percent() const { return percent_; }
  int32_t Request() override;
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  IntParam percent_{100};
  std::vector<float> stretched_;  // output blocks longer than their input
};

}  // namespace velmora::fxrack

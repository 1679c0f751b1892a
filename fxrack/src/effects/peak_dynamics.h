// What Compander and Limiter share: the peaks of the recent input (one per 500
// interleaved samples, newest first) are read `attack` ms back, at the block's start and
// end, and the gain for those two peaks is ramped across the block frame by frame. The
// kinds differ only in the gain they give a peak above the threshold.
#pragma once

#include <array>

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class PeakDynamics : public ProcessingObject {
 public:
  static constexpr size_t kHistory = 100;
  static constexpr size_t kSamplesPerPeak = 500;

  void SetAttack(int32_t attackMs) { attackMs_ = attackMs; }
  int32_t Process(int32_t frames, float* buffer) override;

 protected:
  // The gain for a peak above the threshold (peak > 0).
  virtual float GainAbove(float peak, float threshold) const = 0;
  FloatParam threshold_{0.7f};

 private:
  void PushPeak(float peak);
  // The history at a fractional position, linear between neighbouring entries.
  float PeakAt(double position) const;

  IntParam attackMs_{100};
  std::array<float, kHistory> peaks_{};
};

}  // namespace velmora::fxrack

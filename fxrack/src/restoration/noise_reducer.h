// Lowers steady hiss: the spectral gate against a built-in profile, flat over all
// frequencies or falling towards the top (`slope` non-zero).
#pragma once

#include <vector>

#include "core/param.h"
#include "restoration/frequency_gate.h"

namespace velmora::fxrack {

class NoiseReducer : public SpectralGate {
 public:
  static constexpr float kProfileLevel = 0.001275f;

  NoiseReducer();

  // A changed slope builds the other profile; the processing thread takes it over, and
  // refills the pipeline, before its next block.
  void SetParams(float strength, int32_t slope, int32_t automatic);
  int32_t slope() const { return slope_; }

 protected:
  double TargetStrength(double energyPerProfile) const override;

 private:
  static std::vector<float> BuildProfile(int32_t slope);
  IntParam slope_{0};
};

}  // namespace velmora::fxrack

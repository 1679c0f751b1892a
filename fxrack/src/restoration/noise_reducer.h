// Lowers steady hiss: the spectral gate against a built-in profile, flat over all
// frequencies or falling towards the top (`slope` non-zero).
#pragma once

#include "restoration/frequency_gate.h"

namespace fxrack {

class NoiseReducer : public SpectralGate {
 public:
  static constexpr float kProfileLevel = 0.001275f;

  NoiseReducer();

  // A changed slope builds the other profile and empties the pipeline.
  void SetParams(float strength, int32_t slope, int32_t automatic);
  int32_t slope() const { return slope_; }

 protected:
  double TargetStrength(double energyPerProfile) const override;

 private:
  void Prepare();
  int32_t slope_ = 0;
};

}  // namespace fxrack

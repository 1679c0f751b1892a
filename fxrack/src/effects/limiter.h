// Limiter: peaks above the threshold are brought down to it, following the recent peaks
// with the attack time.
#pragma once

#include "effects/peak_dynamics.h"

namespace velmora::fxrack {

class Limiter : public PeakDynamics {
 public:
  void SetParam(float threshold) { threshold_ = threshold; }

 protected:
  float GainAbove(float peak, float threshold) const override { return threshold / peak; }
};

}  // namespace velmora::fxrack

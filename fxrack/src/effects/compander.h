// Compressor: peaks above the threshold are reduced by the ratio (the part above the
// threshold divided by it), following the recent peaks with the attack time.
#pragma once

#include "effects/peak_dynamics.h"

namespace velmora::fxrack {

class Compander : public PeakDynamics {
 public:
  void SetParam(float threshold, float ratio) {
    threshold_ = threshold;
    ratio_ = ratio;
  }

 protected:
  float GainAbove(float peak, float threshold) const override {
    return ((peak - threshold) / ratio_ + threshold) / peak;
  }

 private:
  FloatParam ratio_{1.5f};
};

}  // namespace velmora::fxrack

// Limiter: above the threshold the peak is brought down to it, with a per-block gain ramp.
#pragma once

#include "core/effect.h"
#include "dsp/peak_ramp.h"

namespace velmora::sonabus {

class Limiter : public Effect {
 public:
  Param threshold{700};  // thousandths of full scale
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;

 protected:
  void ResetHistory() override { memory_ = PeakMemory{}; }

 private:
  PeakMemory memory_;
};

}  // namespace velmora::sonabus

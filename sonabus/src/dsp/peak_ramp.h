// The block gain ramp shared by Compander and Limiter: the gain moves from the target of
// the previous block's peak towards the target of this block's peak.
#pragma once

#include <cstdint>

namespace velmora::sonabus {

struct PeakMemory {
  bool firstBlock = true;
  float previousPeak = 0.0f;
  float currentPeak = 0.0f;
};

// `target` maps a peak (fraction of full scale) to a gain; `threshold` is a fraction too.
template <typename Target>
void ApplyPeakRamp(uint8_t* buffer, uint32_t bytes, PeakMemory& memory, float threshold,
                   Target target);

}  // namespace velmora::sonabus

#include "dsp/peak_ramp_impl.h"

/*
 * Scales peaks above threshold/1000 of full scale down by ratio/1000 through the shared block
 * ramp. Example: t 0.5, r 2 and peak 0.9 give a gain of 0.7 / 0.9, about 0.78.
 */
#include "effects/compander.h"

namespace velmora::sonabus {

uint32_t Compander::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = Pull(buffer, bytes);
  if (bypassed() || got == 0) return got;
  const float t = threshold.get() / 1000.0f;
  const float r = ratio.get() / 1000.0f;
  ApplyPeakRamp(buffer, got, memory_, t, [t, r](float peak) {
    return peak > t ? ((peak - t) / r + t) / peak : 1.0f;
  });
  return got;
}

}  // namespace velmora::sonabus

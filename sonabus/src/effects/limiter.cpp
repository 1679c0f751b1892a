/*
 * Limits each block unless bypassed: a peak above the threshold is scaled down to it through
 * ApplyPeakRamp, with memory_ carried between blocks.
 */
#include "effects/limiter.h"

namespace velmora::sonabus {

uint32_t Limiter::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = Pull(buffer, bytes);
  if (bypassed() || got == 0) return got;
  const float t = threshold.get() / 1000.0f;
  ApplyPeakRamp(buffer, got, memory_, t, [t](float peak) { return peak > t ? t / peak : 1.0f; });
  return got;
}

}  // namespace velmora::sonabus

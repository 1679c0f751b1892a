/*
 * Scales one channel of each interleaved stereo block in place, using the pan clamped to
 * -1000..1000. A pan of 0 leaves the block untouched.
 */
#include "effects/panner.h"

#include <algorithm>

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

uint32_t Panner::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = Pull(buffer, bytes);
  const int32_t p = std::clamp(pan.get(), -1000, 1000);
  if (got == 0 || p == 0) return got;
  // Only the attenuated channel changes: offset 0 is left, 2 is right.
  const uint32_t channel = p > 0 ? 0 : 2;
  // For p = 250 the left samples are scaled by 0.75; p = -250 scales the right by 0.75.
  const double g = p > 0 ? LeftGain(p) : RightGain(p);
  for (uint32_t i = channel; i + 2 <= got; i += kBytesPerFrame)
    StoreSample(buffer + i, ClampTrunc16(LoadSample(buffer + i) * g));
  return got;
}

}  // namespace velmora::sonabus

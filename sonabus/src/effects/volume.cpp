#include "effects/volume.h"

#include "core/sample_math.h"

namespace velmora::sonabus {

uint32_t Volume::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = Pull(buffer, bytes);
  const int32_t g = gain.get();
  if (got == 0 || g == 1000) return got;
  // The factor is a float; the product is taken in double, so 16000 * 2.047f gives 32751.
  const double factor = static_cast<float>(g) / 1000.0f;
  for (uint32_t i = 0; i + 1 < got; i += 2)
    StoreSample(buffer + i, TruncWrap16(LoadSample(buffer + i) * factor));
  return got;
}

}  // namespace velmora::sonabus

#include "effects/distortion.h"

#include <algorithm>
#include <cmath>

#include "dsp/primitives.h"

namespace velmora::fxrack {

int32_t Distortion::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const size_t count = 2 * static_cast<size_t>(std::max(frames, 0));
  if (mode_ == 1) {
    for (size_t i = 0; i < count; ++i) {
      const float x = buffer[i];
      // Beyond sqrt(2) the root is not real: such samples go to full scale as well.
      const float square = 2.0f - x * x;
      const float y = square > 0 ? std::sqrt(square) : 1.0f;
      buffer[i] = x < 0 ? -y : y;
    }
  } else {
    dsp::MultiplyConstant(gain_, buffer, count);
  }
  dsp::Clip(buffer, count);
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

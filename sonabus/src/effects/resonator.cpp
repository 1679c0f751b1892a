/*
 * Filters each channel with its own two-pole resonator. The last two outputs of each channel are
 * kept between reads, so the filter runs on smoothly across blocks.
 */
#include "effects/resonator.h"

#include <cmath>
#include <numbers>

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

uint32_t Resonator::Read(uint8_t* buffer, uint32_t bytes) {
  if (!source_) return 0;
  const uint32_t got = Pull(buffer, bytes);
  if (bypassed() || got == 0) return got;
  const double twoPi = 2 * std::numbers::pi;
  // The pole radius r comes from the bandwidth, and c is the cosine of the centre frequency's
  // angle per sample.
  const float r = static_cast<float>(std::exp(-twoPi * bandwidthHz.get() / kSampleRate));
  const float c = static_cast<float>(std::cos(twoPi * centreHz.get() / kSampleRate));
  const float a1 = -4 * r / (1 + r) * c;
  // g normalises the gain at the centre; the max with 0 keeps the square root real when a1 is
  // large.
  const float g = (1 - r) * std::sqrt(std::max(0.0f, 1 - a1 * a1 / (4 * r)));
  for (uint32_t i = 0; i + kBytesPerFrame <= got; i += kBytesPerFrame) {
    for (int ch = 0; ch < 2; ++ch) {
      const float x = LoadSample(buffer + i + 2 * ch);
      // Samples are scaled into -1..1 for the filter and back by 32767; values beyond 16 bits
      // wrap.
      const float y = x / 32768.0f * g - a1 * y1_[ch] - r * y2_[ch];
      y2_[ch] = y1_[ch];
      y1_[ch] = y;
      StoreSample(buffer + i + 2 * ch, TruncWrap16(y * 32767.0f));
    }
  }
  return got;
}

}  // namespace velmora::sonabus

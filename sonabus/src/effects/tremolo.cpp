/*
 * Applies a periodic gain to each channel of interleaved stereo samples, with each channel's own
 * waveform, depth and rate. One phase counter serves both channels, moves on by one per frame and
 * wraps at kSampleRate. Results wrap in 16 bits instead of clamping.
 */
#include "effects/tremolo.h"

#include <cmath>
#include <numbers>

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

double Tremolo::Gain(int32_t waveform, int32_t depth, int32_t rate, uint32_t p) {
  const double pi = std::numbers::pi;
  // rate is in tenths of a hertz, hence the 441000.
  const double x = p * static_cast<double>(rate) * 2 * pi / 441000;
  // The gain swings by d around 0.5: depth 100 gives a sine from 0 to 1, and depth 40 gives 0.3 to
  // 0.7.
  const double d = depth * 0.005;
  switch (waveform) {
    case 0:
      return std::sin(x) * d + 0.5;
    case 1:
      return std::sin(x) >= 0 ? 0.5 + d : 0.5 - d;
    case 2: {
      double r = std::fmod(x, 2 * pi);
      if (r < 0) r += 2 * pi;
      // The triangle rises from 0.5 to 0.5 + d by a quarter turn, falls to 0.5 - d by three
      // quarters, and climbs back.
      if (r <= pi / 2) return r * (2 / pi) * d + 0.5;
      if (r > 3 * pi / 2) return ((r - 3 * pi / 2) * (2 / pi) - 1) * d + 0.5;
      return (1 - (r - pi / 2) * (2 / pi)) * d + 0.5;
    }
    default:
      // An unknown waveform gives a gain of 0 and silences the channel.
      return 0.0;
  }
}

uint32_t Tremolo::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = Pull(buffer, bytes);
  if (bypassed() || got < 2) return got;
  const int32_t wl = waveformLeft.get(), wr = waveformRight.get();
  const int32_t dl = depthLeft.get(), dr = depthRight.get();
  const int32_t rl = rateLeft.get(), rr = rateRight.get();
  for (uint32_t i = 0; i + kBytesPerFrame <= got; i += kBytesPerFrame) {
    StoreSample(buffer + i, TruncWrap16(LoadSample(buffer + i) * Gain(wl, dl, rl, phase_)));
    StoreSample(buffer + i + 2, TruncWrap16(LoadSample(buffer + i + 2) * Gain(wr, dr, rr, phase_)));
    phase_ = (phase_ + 1) % kSampleRate;
  }
  return got;
}

}  // namespace velmora::sonabus

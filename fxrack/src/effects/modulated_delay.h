// What Flanger and Chorus share: a short delay memory of interleaved stereo floats read
// at two taps that an LFO sweeps (the right one a quarter period ahead of the left), and
// a write index that runs downwards through the part of the memory in use.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace velmora::fxrack {

// 2 pi / 44100 as the sweep has always used it.
inline constexpr double kSweepRadiansPerFrame = 0.00014247587;

// The LFO at frame `counter` of a sweep of `rate` Hz.
inline double SweepPhase(int64_t counter, float rate) {
  return static_cast<double>(counter) * static_cast<double>(rate) * kSweepRadiansPerFrame;
}

// truncate((sin + 1) * span * 0.5 + offset) for a sweep value, limited to 0 .. limit - 1
// (a rate that is not finite gives no valid sine: the tap then rests at 0).
inline int64_t SweepTap(double sine, int64_t span, int64_t offset, int64_t limit) {
  const double position = std::trunc((sine + 1) * static_cast<double>(span) * 0.5 +
                                     static_cast<double>(offset));
  if (!(position >= 0)) return 0;
  if (position >= static_cast<double>(limit)) return limit - 1;
  return static_cast<int64_t>(position);
}

// Span of the sweep in floats (two per frame) for a depth in milliseconds.
inline int64_t SweepSpan(float depthMs) {
  return static_cast<int64_t>(std::trunc(static_cast<double>(depthMs) * 0.001 * 88200));
}

}  // namespace velmora::fxrack

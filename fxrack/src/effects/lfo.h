// The low-frequency oscillator shared by Tremolo and Panner: a phase that advances by
// rate * 2 pi / 44100 per frame and three wave shapes in the range -1 .. 1.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace velmora::fxrack {

enum class LfoShape : int32_t { kSine = 0, kSquare = 1, kTriangle = 2 };

// The shape's value at phase `phi` (radians). Square is +1 while sin phi >= 0, else -1;
// the triangle passes 0, 1, 0, -1, 0 at 0, pi/2, pi, 3pi/2, 2pi. Unknown shapes are sine.
inline double LfoValue(int32_t shape, double phi) {
  switch (static_cast<LfoShape>(shape)) {
    case LfoShape::kSquare:
      return std::sin(phi) >= 0.0 ? 1.0 : -1.0;
    case LfoShape::kTriangle: {
      constexpr double kTwoPi = 2 * std::numbers::pi;
      double x = std::fmod(phi, kTwoPi) / kTwoPi;  // 0 .. 1 through one period
      if (x < 0) x += 1.0;
      if (!std::isfinite(x)) return 0.0;
      if (x < 0.25) return 4 * x;
      if (x < 0.75) return 2 - 4 * x;
      return 4 * x - 4;
    }
    case LfoShape::kSine:
    default:
      return std::sin(phi);
  }
}

// Phase of frame `counter` at `rate` Hz.
inline double LfoPhase(int64_t counter, float rate) {
  return static_cast<double>(counter) * static_cast<double>(rate) * 2 * std::numbers::pi /
         44100.0;
}

}  // namespace velmora::fxrack

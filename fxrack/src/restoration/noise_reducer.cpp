/*
 * Sets up the spectral gate for hiss with a built-in profile chosen by slope, flat or falling with
 * frequency, and with its own mapping from energy to strength for automatic mode.
 */
#include "restoration/noise_reducer.h"

namespace velmora::fxrack {

// DC energy is left out of the automatic statistics. The first profile is installed at once,
// before any block.
NoiseReducer::NoiseReducer() : SpectralGate(5.0f, false) {
  SchedulePreparation({BuildProfile(slope_)});
  TakePendingPreparation();
}

void NoiseReducer::SetParams(float strength, int32_t slope, int32_t automatic) {
  strength_ = strength;
  automatic_ = automatic;
  if (slope != slope_) {
    slope_ = slope;
    SchedulePreparation({BuildProfile(slope)});
  }
}

std::vector<float> NoiseReducer::BuildProfile(int32_t slope) {
  constexpr int32_t kW = kWindowFrames;
  // DC keeps the full level. With a slope, bin k and its mirror W−k fall linearly from about the
  // full level at k = 1 to 0.2 × level at k = 2048.
  std::vector<float> profile(2 * kW, kProfileLevel);
  if (slope) {
    for (int32_t k = 1; k <= kW / 2; ++k) {
      const float level = kProfileLevel * (1.0f - 0.8f * k / (kW / 2));
      for (int32_t bin : {k, kW - k}) {
        profile[2 * bin] = level;
        profile[2 * bin + 1] = level;
      }
    }
  }
  return profile;
}

double NoiseReducer::TargetStrength(double energyPerProfile) const {
  const double f = 0.25 * energyPerProfile;
  // With no energy the target is 0.3; at a ratio of 4, f = 1 and the target is about 1.07.
  return f + 0.09 / (f + 0.3);
}

}  // namespace velmora::fxrack

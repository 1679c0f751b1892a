// A 65-tap FIR filter built from band-pass designs added together, plus a direct path.
// The building block of the Equalizer and of the anti-image filter of the CD converter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/band_filter_kernels.h"
#include "dsp/simd_level.h"

namespace velmora::sonabus {

class BandFilter {
 public:
  static constexpr int kTaps = 65;

  // Empties the summed coefficients; the direct gain stays.
  void ClearCoefficients();
  // Designs a band-pass of `bandwidth` Hz around `centre` Hz (fractions of `halfRate`),
  // normalised to gain 1 at its centre, adds gainPercent / 100 times it to the
  // coefficients, sets the direct gain to directPercent / 100 and clears the history.
  void AddBand(int32_t gainPercent, double bandwidth, double centre, double halfRate,
               int32_t directPercent);
  void ClearHistory();

  // Filters one channel of interleaved 16-bit frames in place (`stride` samples apart).
  void Process(uint8_t* samples, size_t count, size_t strideBytes);

  // The instruction set of the dot products (the active one unless a test picks another).
  void setSimdLevel(SimdLevel level) { fir_ = band_filter::FirFor(level); }

  const std::array<float, kTaps>& coefficients() const { return coefficients_; }
  const std::array<float, kTaps>& designTaps() const { return design_; }
  float directGain() const { return direct_; }

 private:
  // Taps padded to a multiple of the vector width, reversed so that one output is a
  // dot product with a contiguous window of chronological input.
  static constexpr int kPadded = 72;
  void RebuildReversed();

  std::array<float, kTaps> design_{};
  std::array<float, kTaps> coefficients_{};
  alignas(32) std::array<float, kPadded> reversed_{};
  float direct_ = 0.0f;
  std::vector<float> work_ = std::vector<float>(kPadded - 1, 0.0f);
  std::vector<int16_t> results_;
  band_filter::FirFunction fir_ = band_filter::FirFor(ActiveSimdLevel());
};

}  // namespace velmora::sonabus

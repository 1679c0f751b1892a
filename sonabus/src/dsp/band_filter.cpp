#include "dsp/band_filter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "core/sample_math.h"

namespace velmora::sonabus {

namespace {
constexpr int kHalf = BandFilter::kTaps / 2;  // taps run from -32 to 32
}

void BandFilter::ClearCoefficients() {
  coefficients_.fill(0.0f);
  RebuildReversed();
}

void BandFilter::ClearHistory() { std::fill(work_.begin(), work_.end(), 0.0f); }

void BandFilter::AddBand(int32_t gainPercent, double bandwidth, double centre, double halfRate,
                         int32_t directPercent) {
  const double pi = std::numbers::pi;
  direct_ = static_cast<float>(directPercent / 100.0);
  const double f1 = ((centre - bandwidth / 2) / halfRate) * 0.5;
  const double f2 = ((centre + bandwidth / 2) / halfRate) * 0.5;

  std::array<double, kTaps> taps{};
  for (int k = -kHalf; k <= kHalf; ++k) {
    const double ideal = k == 0 ? 2 * (f2 - f1)
                                : 2 * std::cos(pi * k * (f1 + f2)) * std::sin(pi * k * (f2 - f1)) /
                                      (pi * k);
    const int n = k + kHalf;
    taps[n] = ideal * (0.54 - 0.46 * std::cos(2 * pi * n / (kTaps - 1)));
  }
  const double w = pi * (f1 + f2);
  std::complex<double> response = 0;
  for (int k = -kHalf; k <= kHalf; ++k) response += taps[k + kHalf] * std::polar(1.0, -w * k);
  const double magnitude = std::abs(response);
  // A band of zero width has no response to normalise; it then adds nothing.
  const double scale = magnitude > 1e-12 ? 1.0 / magnitude : 0.0;
  for (int n = 0; n < kTaps; ++n) {
    design_[n] = static_cast<float>(taps[n] * scale);
    coefficients_[n] += static_cast<float>(gainPercent / 100.0) * design_[n];
  }
  RebuildReversed();
  ClearHistory();
}

void BandFilter::RebuildReversed() {
  reversed_.fill(0.0f);
  // reversed_[kPadded - 1 - k] multiplies the input k samples back.
  for (int k = 0; k < kTaps; ++k) reversed_[kPadded - 1 - k] = coefficients_[k];
}

void BandFilter::Process(uint8_t* samples, size_t count, size_t strideBytes) {
  constexpr size_t kHistory = kPadded - 1;
  // The first taps of the padded, reversed set are zero: the dot products skip them.
  constexpr size_t kZeroTaps = kPadded - kTaps;
  if (work_.size() < kHistory + count) work_.resize(kHistory + count);
  if (results_.size() < count) results_.resize(count);
  float* window = work_.data();
  for (size_t i = 0; i < count; ++i) window[kHistory + i] = LoadSample(samples + i * strideBytes);
  fir_(window + kZeroTaps, reversed_.data() + kZeroTaps, kTaps, direct_, count, results_.data());
  for (size_t i = 0; i < count; ++i) StoreSample(samples + i * strideBytes, results_[i]);
  std::copy(window + count, window + count + kHistory, window);
}

namespace band_filter {

void FirScalar(const float* window, const float* coefficients, int taps, float direct,
               size_t count, int16_t* out) {
  // Eight outputs at a time, each summed tap by tap: the inner loop over the eight
  // outputs is what a compiler may turn into vector operations.
  constexpr size_t kLanes = 8;
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    float acc[kLanes] = {};
    const float* x = window + i;
    for (int j = 0; j < taps; ++j) {
      const float c = coefficients[j];
      for (size_t l = 0; l < kLanes; ++l) acc[l] += c * x[j + l];
    }
    for (size_t l = 0; l < kLanes; ++l) out[i + l] = ClampTrunc16(acc[l] + x[taps - 1 + l] * direct);
  }
  for (; i < count; ++i) {
    const float* x = window + i;
    float acc = 0.0f;
    for (int j = 0; j < taps; ++j) acc += coefficients[j] * x[j];
    out[i] = ClampTrunc16(acc + x[taps - 1] * direct);
  }
}

FirFunction FirFor(SimdLevel level) {
#if defined(__x86_64__) && !defined(SONABUS_SCALAR_ONLY)
  switch (UsableSimdLevel(level)) {
    case SimdLevel::kAvx2: return FirAvx2;
    case SimdLevel::kSse2: return FirSse2;
    case SimdLevel::kScalar: break;
  }
#else
  (void)level;
#endif
  return FirScalar;
}

}  // namespace band_filter
}  // namespace velmora::sonabus

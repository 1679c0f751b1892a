#include "cli/true_peak.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace velmora::cli {

namespace {

constexpr float kFullScale = 32768.0f;
// Frames converted to float per channel at a time: small enough to stay in the first
// level cache with the filter, large enough that the per-block work is noise.
constexpr std::size_t kBlockFrames = 1024;
constexpr int kMaxTaps = 24;

// A windowed-sinc interpolator split into phases: phase p (1 .. factor - 1) gives the
// signal p / factor of a sample after the (taps / 2)-th of `taps` input samples. Phase 0
// would be the samples themselves, so it is not computed.
// The highest |output| of an interpolator's phases over `count` positions of `input`
// (count + taps - 1 samples), given its coefficients.
using PeakFunction = float (*)(const float* input, std::size_t count, const float* coefficients);

struct Interpolator {
  int factor = 1;
  int taps = 0;
  PeakFunction peak = nullptr;
  std::vector<float> coefficients;  // (factor - 1) rows of `taps`
  // No output can exceed the block's highest input magnitude times this: the largest
  // sum of a phase's coefficient magnitudes, with room for float rounding.
  float boundGain = 0;
};

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    const double half = x / (2.0 * k);
    term *= half * half;
    sum += term;
  }
  return sum;
}

// Kaiser-windowed sinc reaching taps / 2 input samples each way, each phase scaled to
// pass a constant level unchanged. Beta 5.65 trades flatness near the top of the band
// (at 4x: 0.00 dB at a quarter of the rate, -0.25 dB at 3/8) against ringing; with it,
// broadband noise reads within a few hundredths of a dB of libebur128's meter.
Interpolator Design(int factor, int taps, PeakFunction peak) {
  constexpr double kBeta = 5.65;
  const double halfWidth = taps / 2.0;
  Interpolator result;
  result.factor = factor;
  result.taps = taps;
  result.peak = peak;
  double bound = 0;
  for (int phase = 1; phase < factor; ++phase) {
    std::array<double, kMaxTaps> row{};
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
      const double distance = static_cast<double>(phase) / factor - (k - (halfWidth - 1));
      const double angle = std::numbers::pi * distance;
      const double sinc = std::abs(distance) < 1e-12 ? 1.0 : std::sin(angle) / angle;
      const double r = distance / halfWidth;
      const double window = BesselI0(kBeta * std::sqrt(std::max(0.0, 1 - r * r))) / BesselI0(kBeta);
      row[k] = sinc * window;
      sum += row[k];
    }
    double magnitude = 0;
    for (int k = 0; k < taps; ++k) {
      const float c = static_cast<float>(row[k] / sum);
      result.coefficients.push_back(c);
      magnitude += std::abs(c);
    }
    bound = std::max(bound, magnitude);
  }
  result.boundGain = static_cast<float>(bound * (1 + 1e-4));
  return result;
}

// Spelled out tap by tap, so that the loop over positions is the innermost one.
template <int... K>
[[gnu::always_inline]] inline float Dot(const float* c, const float* x, std::integer_sequence<int, K...>) {
  float sum = 0;
  ((sum += c[K] * x[K]), ...);
  return sum;
}

// The highest |output| of every phase at the `count` positions of `input`, which holds
// count + Taps - 1 samples. Written so that the loop over positions vectorizes; every
// position is computed with the same operations in the same order wherever it falls in a
// block, so the result does not depend on how the stream was cut.
template <int Taps, int Phases>
[[gnu::always_inline]] inline float PhasesPeak(const float* input, std::size_t count, const float* coefficients) {
  // Magnitudes compared as the bits of positive floats, which order like the numbers:
  // an integer maximum vectorizes where a float one (NaN rules) does not.
  std::uint32_t peakBits = 0;
  for (std::size_t n = 0; n < count; ++n) {
    // All phases at once, so each input is loaded once for all of them.
    for (int phase = 0; phase < Phases; ++phase) {
      const float sum = Dot(coefficients + phase * Taps, input + n, std::make_integer_sequence<int, Taps>{});
      peakBits = std::max(peakBits, std::bit_cast<std::uint32_t>(sum) & 0x7fffffffu);
    }
  }
  return std::bit_cast<float>(peakBits);
}

// 4x: three phases of 12 taps; 2x: one phase of 24 taps. Each compiled twice, for any
// x86-64 and for processors with AVX2 (eight floats a step), chosen once at run time.
// The choice is made by a plain call rather than an ifunc: a resolver runs before the
// thread sanitizer's runtime is ready and crashes the sanitized builds.
float FourTimesPeak(const float* input, std::size_t count, const float* coefficients) {
  return PhasesPeak<12, 3>(input, count, coefficients);
}

float TwoTimesPeak(const float* input, std::size_t count, const float* coefficients) {
  return PhasesPeak<24, 1>(input, count, coefficients);
}

__attribute__((target("avx2"))) float FourTimesPeakAvx2(const float* input, std::size_t count,
                                                         const float* coefficients) {
  return PhasesPeak<12, 3>(input, count, coefficients);
}

__attribute__((target("avx2"))) float TwoTimesPeakAvx2(const float* input, std::size_t count,
                                                        const float* coefficients) {
  return PhasesPeak<24, 1>(input, count, coefficients);
}

const Interpolator& InterpolatorFor(int factor) {
  static const Interpolator fourTimes =
      Design(4, 12, __builtin_cpu_supports("avx2") ? FourTimesPeakAvx2 : FourTimesPeak);
  static const Interpolator twoTimes = Design(2, 24, __builtin_cpu_supports("avx2") ? TwoTimesPeakAvx2 : TwoTimesPeak);
  return factor == 4 ? fourTimes : twoTimes;
}

float InterpolatedPeak(const Interpolator& filter, const float* input, std::size_t count) {
  return filter.peak(input, count, filter.coefficients.data());
}

// Splits `count` interleaved frames into one row per channel (`rowLength` apart), scaled
// to 1.0 = full scale. Mono and stereo get loops of their own that vectorize.
void Split(const int16_t* source, std::size_t count, int channels, float* rows, std::size_t rowLength) {
  if (channels == 1) {
    for (std::size_t i = 0; i < count; ++i) rows[i] = static_cast<float>(source[i]) / kFullScale;
  } else if (channels == 2) {
    float* left = rows;
    float* right = rows + rowLength;
    for (std::size_t i = 0; i < count; ++i) {
      left[i] = static_cast<float>(source[2 * i]) / kFullScale;
      right[i] = static_cast<float>(source[2 * i + 1]) / kFullScale;
    }
  } else {
    const auto stride = static_cast<std::size_t>(channels);
    for (std::size_t channel = 0; channel < stride; ++channel)
      for (std::size_t i = 0; i < count; ++i)
        rows[channel * rowLength + i] = static_cast<float>(source[i * stride + channel]) / kFullScale;
  }
}

float LargestMagnitude(const float* values, std::size_t count) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < count; ++i) bits = std::max(bits, std::bit_cast<std::uint32_t>(values[i]) & 0x7fffffffu);
  return std::bit_cast<float>(bits);
}

}  // namespace

void TruePeakMeter::Start(int channels, int rate) {
  channels_ = channels;
  rate_ = rate;
  factor_ = rate < 96000 ? 4 : rate < 192000 ? 2 : 1;
  kept_ = factor_ == 1 ? 0 : static_cast<std::size_t>(InterpolatorFor(factor_).taps - 1);
  rows_.assign(static_cast<std::size_t>(channels) * (kept_ + kBlockFrames), 0.0f);
}

void TruePeakMeter::Add(const int16_t* samples, std::size_t frames, int channels, int rate) {
  if (!samples || frames == 0 || channels < 1 || rate < 1) return;
  if (channels != channels_ || rate != rate_) Start(channels, rate);
  const auto stride = static_cast<std::size_t>(channels);
  const std::size_t rowLength = kept_ + kBlockFrames;
  const Interpolator* filter = factor_ == 1 ? nullptr : &InterpolatorFor(factor_);

  for (std::size_t first = 0; first < frames; first += kBlockFrames) {
    const std::size_t count = std::min(kBlockFrames, frames - first);
    Split(samples + first * stride, count, channels, rows_.data() + kept_, rowLength);
    for (std::size_t channel = 0; channel < stride; ++channel) {
      float* row = rows_.data() + channel * rowLength;
      const float samplePeak = LargestMagnitude(row + kept_, count);
      peak_ = std::max(peak_, samplePeak);
      if (!filter) continue;
      // Blocks too quiet to beat the peak so far need only their history kept.
      const float blockPeak = std::max(samplePeak, LargestMagnitude(row, kept_));
      if (blockPeak * filter->boundGain > peak_) peak_ = std::max(peak_, InterpolatedPeak(*filter, row, count));
      std::copy(row + count, row + count + kept_, row);
    }
  }
}

double TruePeakMeter::Peak() const { return peak_; }

}  // namespace velmora::cli

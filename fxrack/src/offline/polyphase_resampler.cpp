/*
 * Converts a sample stream by the ratio up/down with a polyphase FIR filter. ForStretch picks the
 * ratio and the filter, and the constructor fills one coefficient row per phase. Push appends
 * input, and Produce emits every output whose window of taps is complete, handing them on in
 * blocks of 65536. Produce then drops the input that no later output reaches. Flush pads zeros and
 * sends the remainder.
 */
#include "offline/polyphase_resampler.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace velmora::fxrack {
namespace {

constexpr int64_t kInternalRate = 44100;
constexpr size_t kOutputBlock = 65536;

}  // namespace

ResamplerDesign ResamplerDesign::ForStretch(double stretch, bool resample) {
  ResamplerDesign d;
  // Example: stretch 50 gives 22050 Hz, and the gcd of 22050 reduces it to up 1 and down 2, so 81
  // taps and a cutoff of 0.2305 follow.
  const int64_t rate = static_cast<int64_t>(stretch * 441.0);
  if (resample && rate > 0) {
    const int64_t g = std::gcd(rate, kInternalRate);
    d.up = rate / g;
    d.down = kInternalRate / g;
  }
  // Taps, cutoff and window shrink with the ratio only when the rate is at most 44100; above it
  // the defaults stay.
  if (rate <= kInternalRate) {
    const double ratio = static_cast<double>(d.up) / static_cast<double>(d.down);
    d.taps = std::max<int32_t>(1, static_cast<int32_t>(d.up * 162 / d.down));
    d.cutoff = 0.461 * ratio;
    d.window = 0.0116 * ratio;
  }
  return d;
}

PolyphaseResampler::PolyphaseResampler(const ResamplerDesign& design, Output output)
    : design_(design),
      output_(std::move(output)),
      coefficients_(static_cast<size_t>(design.up * design.taps)),
      phaseOffset_(static_cast<size_t>(design.up)),
      input_(static_cast<size_t>(design.taps - 1), 0.0f) {
  const double f = design.cutoff, w = design.window;
  for (int64_t p = 0; p < design.up; ++p) {
    const double position = static_cast<double>(p * design.down) / static_cast<double>(design.up);
    // Phase p lands p x down / up input samples into its cycle: the whole part shifts the window
    // and the fraction shifts the filter. Example: with up 2 and down 3, the offsets are 0 and 1
    // and the fractions are 0 and 0.5.
    phaseOffset_[static_cast<size_t>(p)] = (p * design.down) / design.up;
    const double fraction = position - std::floor(position);
    for (int32_t i = 0; i < design.taps; ++i) {
      const double x = fraction + (design.taps - 1) / 2.0 - i;
      const double a = 2.0 * std::numbers::pi * f * x;
      const double sinc = std::fabs(a) < 1e-50 ? 1.0 : std::sin(a) / a;
      const double gauss = std::exp(-std::numbers::pi * (2 * w * x) * (2 * w * x));
      // For a sinc lowpass, the factor 2f gives roughly unit DC gain before the 0.8 scaling.
      coefficients_[static_cast<size_t>(p * design.taps + i)] =
          static_cast<float>(0.8 * 2.0 * f * sinc * gauss);
    }
  }
  produced_.reserve(kOutputBlock);
}

void PolyphaseResampler::Push(const float* samples, size_t count) {
  input_.insert(input_.end(), samples, samples + count);
  Produce();
}

void PolyphaseResampler::Flush() {
  input_.insert(input_.end(), static_cast<size_t>(design_.taps - 1), 0.0f);
  Produce();
  if (!produced_.empty()) output_(produced_.data(), produced_.size());
  produced_.clear();
}

void PolyphaseResampler::Produce() {
  const int64_t end = inputStart_ + static_cast<int64_t>(input_.size());
  const int32_t taps = design_.taps;
  for (;;) {
    const int64_t phase = next_ % design_.up;
    // Output n starts its window after n / up whole cycles of `down` input samples, plus its
    // phase's offset.
    const int64_t base = (next_ / design_.up) * design_.down + phaseOffset_[static_cast<size_t>(phase)];
    // Stops when the window reaches past the buffered input; the next Push or Flush resumes from
    // next_.
    if (base + taps > end) break;
    const float* x = input_.data() + (base - inputStart_);
    const float* c = coefficients_.data() + phase * taps;
    // Eight partial sums, so the compiler can keep them in one vector register.
    float partial[8] = {};
    int32_t i = 0;
    for (; i + 8 <= taps; i += 8) {
      for (int k = 0; k < 8; ++k) partial[k] += c[i + k] * x[i + k];
    }
    float sum = 0.0f;
    for (; i < taps; ++i) sum += c[i] * x[i];
    for (float v : partial) sum += v;
    produced_.push_back(sum);
    ++next_;
    if (produced_.size() == kOutputBlock) {
      output_(produced_.data(), produced_.size());
      produced_.clear();
    }
  }
  // Drop what no later output reaches.
  const int64_t phase = next_ % design_.up;
  const int64_t firstNeeded =
      (next_ / design_.up) * design_.down + phaseOffset_[static_cast<size_t>(phase)];
  // Never erases more than the buffer holds.
  const int64_t drop = std::min<int64_t>(firstNeeded - inputStart_, static_cast<int64_t>(input_.size()));
  if (drop > 0) {
    input_.erase(input_.begin(), input_.begin() + drop);
    inputStart_ += drop;
  }
}

}  // namespace velmora::fxrack

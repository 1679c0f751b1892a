/*
 * Filter splits a call into pieces of at most pieceLimit_ samples. FilterPiece appends each piece
 * to line_ behind the last taps - 1 inputs. Short pieces are summed directly. Longer ones take one
 * forward transform, a bin-wise product with the cached tap spectrum and an inverse transform.
 * SetTaps recomputes that tap spectrum with the same forward plan, so it and filtering share time_
 * and spectrum_ as scratch space and must not run at the same time.
 */
#include "effects/fast_fir_filter.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

#include "dsp/fft_plan_lock.h"

namespace velmora::fxrack {
namespace {

// Below this many samples a piece is summed directly: the transforms cost about as much
// as that many direct outputs of 800 taps.
constexpr size_t kDirectBelow = 128;

}  // namespace

FastFirFilter::FastFirFilter(const float* taps, size_t count)
    : taps_(taps, taps + count), pieceLimit_(kTransform - count + 1) {
  // Capping the taps at kTransform / 2 keeps pieceLimit_ at least 1025.
  if (count == 0 || count > kTransform / 2) throw std::invalid_argument("tap count");
  line_.assign(count - 1 + pieceLimit_, 0.0f);
  time_ = fftwf_alloc_real(kTransform);
  spectrum_ = reinterpret_cast<float*>(fftwf_alloc_complex(kTransform / 2 + 1));
  tapSpectrum_ = reinterpret_cast<float*>(fftwf_alloc_complex(kTransform / 2 + 1));
  if (time_ && spectrum_ && tapSpectrum_) {
    std::lock_guard<std::mutex> lock(dsp::FftPlanMutex());
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum_);
    forward_ = fftwf_plan_dft_r2c_1d(static_cast<int>(kTransform), time_, bins, FFTW_ESTIMATE);
    inverse_ = fftwf_plan_dft_c2r_1d(static_cast<int>(kTransform), bins, time_, FFTW_ESTIMATE);
  }
  if (!forward_ || !inverse_) {
    ReleaseFft();
    throw std::bad_alloc();
  }
  SetTaps(taps);
}

FastFirFilter::~FastFirFilter() { ReleaseFft(); }

void FastFirFilter::ReleaseFft() {
  {
    std::lock_guard<std::mutex> lock(dsp::FftPlanMutex());
    if (forward_) fftwf_destroy_plan(static_cast<fftwf_plan>(forward_));
    if (inverse_) fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_));
  }
  forward_ = inverse_ = nullptr;
  fftwf_free(time_);
  fftwf_free(spectrum_);
  fftwf_free(tapSpectrum_);
  time_ = spectrum_ = tapSpectrum_ = nullptr;
}

void FastFirFilter::SetTaps(const float* taps) {
  std::copy(taps, taps + taps_.size(), taps_.begin());
  std::fill(time_, time_ + kTransform, 0.0f);
  std::copy(taps_.begin(), taps_.end(), time_);
  fftwf_execute(static_cast<fftwf_plan>(forward_));
  const float scale = 1.0f / static_cast<float>(kTransform);
  // The 1 / kTransform factor absorbs FFTW's unnormalised inverse, so the inverse output needs no
  // further scaling.
  for (size_t i = 0; i < 2 * (kTransform / 2 + 1); ++i) tapSpectrum_[i] = spectrum_[i] * scale;
}

void FastFirFilter::Filter(const float* source, float* destination, size_t n) {
  while (n > 0) {
    const size_t piece = std::min(n, pieceLimit_);
    FilterPiece(source, destination, piece);
    source += piece;
    destination += piece;
    n -= piece;
  }
}

void FastFirFilter::FilterPiece(const float* source, float* destination, size_t n) {
  const size_t keep = taps_.size() - 1;
  float* line = line_.data();
  // The input is copied before any output is written, which lets source and destination be the
  // same array.
  std::copy(source, source + n, line + keep);
  if (n < kDirectBelow) {
    for (size_t i = 0; i < n; ++i) {
      const float* newest = line + keep + i;
      float sum = 0;
      // Tap k multiplies the input k samples before the current one; with keep history values in
      // front, newest[-k] stays inside line_.
      for (size_t k = 0; k < taps_.size(); ++k) sum += taps_[k] * newest[-static_cast<std::ptrdiff_t>(k)];
      destination[i] = sum;
    }
  } else {
    // Circular convolution over kTransform samples: outputs from index `keep` on see
    // only inputs of the line, never wrapped ones.
    std::copy(line, line + keep + n, time_);
    std::fill(time_ + keep + n, time_ + kTransform, 0.0f);
    fftwf_execute(static_cast<fftwf_plan>(forward_));
    for (size_t k = 0; k <= kTransform / 2; ++k) {
      const float re = spectrum_[2 * k], im = spectrum_[2 * k + 1];
      const float tre = tapSpectrum_[2 * k], tim = tapSpectrum_[2 * k + 1];
      // This is the complex product (re + i·im)(tre + i·tim) for each bin.
      spectrum_[2 * k] = re * tre - im * tim;
      spectrum_[2 * k + 1] = re * tim + im * tre;
    }
    fftwf_execute(static_cast<fftwf_plan>(inverse_));
    // Outputs before index keep hold wrapped-around sums and are discarded.
    std::copy(time_ + keep, time_ + keep + n, destination);
  }
  // The newest taps - 1 inputs become the history of the next piece.
  std::copy(line + n, line + n + keep, line);
}

}  // namespace velmora::fxrack

/*
 * The constructor builds a Blackman window and a forward real-to-complex FFTW plan over
 * FFTW-allocated buffers. Process analyses each block and then forwards it unchanged. Analyse
 * shifts the history down by one row under historyMutex_. CopyRow takes the same mutex, so a
 * reader never sees a row halfway through the shift.
 */
#include "effects/band_spectrum_analyser.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "dsp/fft_plan_lock.h"

namespace velmora::fxrack {

SpectrumAnalyser::SpectrumAnalyser() {
  for (size_t k = 0; k < kTransform; ++k) {
    const double x = 2.0 * std::numbers::pi * static_cast<double>(k) / kTransform;
    // The window is 0 at k = 0 and peaks at 0.42 + 0.5 + 0.08 = 1 at k = 512.
    window_[k] = static_cast<float>(0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x));
  }
  samples_ = fftwf_alloc_real(kTransform);
  bins_ = reinterpret_cast<float*>(fftwf_alloc_complex(kTransform / 2 + 1));
  if (samples_ && bins_) {
    // FFTW plan creation is not thread-safe, so it runs under the shared planner mutex; executing
    // a plan later needs no lock.
    std::lock_guard<std::mutex> lock(dsp::FftPlanMutex());
    forward_ = fftwf_plan_dft_r2c_1d(static_cast<int>(kTransform), samples_,
                                     reinterpret_cast<fftwf_complex*>(bins_), FFTW_ESTIMATE);
  }
  // If either buffer or the plan is missing, both buffers are freed and the constructor throws, so
  // a constructed object always holds a plan.
  if (!forward_) {
    fftwf_free(samples_);
    fftwf_free(bins_);
    throw std::bad_alloc();
  }
}

SpectrumAnalyser::~SpectrumAnalyser() {
  {
    std::lock_guard<std::mutex> lock(dsp::FftPlanMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(forward_));
  }
  fftwf_free(samples_);
  fftwf_free(bins_);
}

bool SpectrumAnalyser::CopyRow(int32_t row, float* destination) const {
  if (row < 0 || row >= static_cast<int32_t>(kHistory) || !destination) return false;
  std::lock_guard<std::mutex> lock(historyMutex_);
  const Row& values = history_[static_cast<size_t>(row)];
  std::copy(values.begin(), values.end(), destination);
  return true;
}

void SpectrumAnalyser::Analyse(int32_t frames, const float* buffer) {
  // A block shorter than the transform is padded with silence.
  const size_t used = std::min(kTransform, static_cast<size_t>(std::max(frames, 0)));
  for (size_t k = 0; k < kTransform; ++k) {
    // The buffer is read only up to `used` frames, so a block shorter than kTransform needs no
    // extra room.
    samples_[k] = k < used ? (buffer[2 * k] + buffer[2 * k + 1]) * 0.5f * window_[k] : 0.0f;
  }
  fftwf_execute(static_cast<fftwf_plan>(forward_));
  Row row;
  // Amplitudes scaled by 2 / N, so that a full-scale sine's bin shows the window's
  // coherent gain (0.42) and every band average stays below 1.
  const float scale = 2.0f / kTransform;
  const float logOf255 = std::log(255.0f);
  for (size_t band = 0; band < kBands; ++band) {
    float sum = 0;
    for (size_t b = band * kBinsPerBand; b < (band + 1) * kBinsPerBand; ++b)
      sum += std::hypot(bins_[2 * b], bins_[2 * b + 1]) * scale;
    float value = sum / kBinsPerBand * 255.0f;
    // Clamping to 1 .. 255 keeps the log in 0 .. 1, and NaN shows as 0. For example, a band
    // average of 0.1 becomes 25.5, and ln 25.5 / ln 255 is about 0.58.
    value = std::isnan(value) ? 1.0f : std::clamp(value, 1.0f, 255.0f);
    row[band] = std::log(value) / logOf255;
  }
  std::lock_guard<std::mutex> lock(historyMutex_);
  // Rows 0 .. 48 move to 1 .. 49, which drops the oldest row, and the new row becomes row 0.
  std::copy_backward(history_.begin(), history_.end() - 1, history_.end());
  history_[0] = row;
}

int32_t SpectrumAnalyser::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  Analyse(frames, buffer);
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

/*
 * Designs FIR taps for 32 band gains on the caller's thread and filters each channel with them on
 * the processing thread. SetGains builds the straight-line response with a fixed delay,
 * inverse-transforms it and keeps the first 800 samples as pending taps under designMutex_, then
 * raises tapsPending_. Process takes the taps over at the start of a block if it can lock without
 * waiting. The inverse plan and its two arrays live from construction to destruction and are used
 * only by Design.
 */
#include "effects/thirty_two_band_equalizer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "dsp/fft_plan_lock.h"
#include "dsp/primitives.h"

namespace velmora::fxrack {
namespace {

constexpr double kBinHz = 10.771861;  // 44117.54 Hz / 4096: the bins the response is drawn on

// An 800-tap filter that only delays by 400 frames, so the output starts with the same delay that
// the designed taps give.
std::vector<float> Impulse() {
  std::vector<float> taps(ThirtyTwoBandEqualizer::kTaps, 0.0f);
  taps[ThirtyTwoBandEqualizer::kDelay] = 1.0f;
  return taps;
}

}  // namespace

ThirtyTwoBandEqualizer::ThirtyTwoBandEqualizer()
    : pendingTaps_(kTaps, 0.0f),
      left_(Impulse().data(), kTaps),
      right_(Impulse().data(), kTaps) {
  spectrum_ = reinterpret_cast<float*>(fftwf_alloc_complex(kTransform / 2 + 1));
  impulse_ = fftwf_alloc_real(kTransform);
  // The plan is made only if both arrays exist; plan creation is serialised through the shared FFT
  // plan mutex.
  if (spectrum_ && impulse_) {
    std::lock_guard<std::mutex> lock(dsp::FftPlanMutex());
    inverse_ = fftwf_plan_dft_c2r_1d(static_cast<int>(kTransform),
                                     reinterpret_cast<fftwf_complex*>(spectrum_), impulse_,
                                     FFTW_ESTIMATE);
  }
  // Without a plan nothing can be designed, so the arrays are freed and construction fails.
  if (!inverse_) {
    fftwf_free(spectrum_);
    fftwf_free(impulse_);
    throw std::bad_alloc();
  }
  std::array<float, kBands> flat;
  flat.fill(1.0f);
  SetGains(flat);
}

ThirtyTwoBandEqualizer::~ThirtyTwoBandEqualizer() {
  {
    std::lock_guard<std::mutex> lock(dsp::FftPlanMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_));
  }
  fftwf_free(spectrum_);
  fftwf_free(impulse_);
}

void ThirtyTwoBandEqualizer::SetGains(const std::array<float, kBands>& gains) {
  std::lock_guard<std::mutex> lock(designMutex_);
  Design(gains);
  // Release pairs with the acquire in Process, so the taps written by Design are seen there.
  tapsPending_.store(true, std::memory_order_release);
}

void ThirtyTwoBandEqualizer::Design(const std::array<float, kBands>& gains) {
  // The response's corners: the first gain from 0 Hz, the last up to 22050 Hz.
  std::array<double, kBands + 2> cornerHz, cornerGain;
  cornerHz[0] = 0;
  cornerGain[0] = gains[0];
  for (size_t b = 0; b < kBands; ++b) {
    cornerHz[b + 1] = kBandHz[b];
    cornerGain[b + 1] = gains[b];
  }
  cornerHz[kBands + 1] = 22050;
  cornerGain[kBands + 1] = gains[kBands - 1];

  size_t corner = 0;
  for (size_t k = 0; k <= kTransform / 2; ++k) {
    const double hz = static_cast<double>(k) * kBinHz;
    while (corner + 2 < cornerHz.size() && cornerHz[corner + 1] <= hz) ++corner;
    double gain;
    // Only the last bin, 2048 (22060.8 Hz), lies at or past 22050 Hz.
    if (hz >= cornerHz.back()) {
      gain = cornerGain.back();
    } else {
      const double span = cornerHz[corner + 1] - cornerHz[corner];
      const double t = (hz - cornerHz[corner]) / span;
      gain = cornerGain[corner] + (cornerGain[corner + 1] - cornerGain[corner]) * t;
    }
    // A delay of kDelay samples: phase -2 pi k kDelay / kTransform.
    const double phase = -2.0 * std::numbers::pi * static_cast<double>(k * kDelay) /
                         static_cast<double>(kTransform);
    spectrum_[2 * k] = static_cast<float>(gain * std::cos(phase));
    spectrum_[2 * k + 1] = static_cast<float>(gain * std::sin(phase));
  }
  fftwf_execute(static_cast<fftwf_plan>(inverse_));
  // The inverse transform is unnormalised, hence the division by kTransform.
  for (size_t i = 0; i < kTaps; ++i)
    pendingTaps_[i] = impulse_[i] / static_cast<float>(kTransform);
}

std::vector<float> ThirtyTwoBandEqualizer::DesignedTaps() const {
  std::lock_guard<std::mutex> lock(designMutex_);
  return pendingTaps_;
}

int32_t ThirtyTwoBandEqualizer::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  if (frames <= 0) return PassOn(frames, buffer);
  if (tapsPending_.load(std::memory_order_acquire)) {
    // Never waits on a design in progress; if the lock is busy, the flag stays set and the taps
    // are taken over at the next block.
    std::unique_lock<std::mutex> lock(designMutex_, std::try_to_lock);
    if (lock.owns_lock()) {
      left_.SetTaps(pendingTaps_.data());
      right_.SetTaps(pendingTaps_.data());
      tapsPending_.store(false, std::memory_order_relaxed);
    }
  }
  const size_t count = static_cast<size_t>(frames);
  if (leftSamples_.size() < count) {
    leftSamples_.resize(count);
    rightSamples_.resize(count);
  }
  dsp::SplitStereo(buffer, leftSamples_.data(), rightSamples_.data(), count);
  left_.Filter(leftSamples_.data(), leftSamples_.data(), count);
  right_.Filter(rightSamples_.data(), rightSamples_.data(), count);
  dsp::JoinStereo(leftSamples_.data(), rightSamples_.data(), buffer, count);
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

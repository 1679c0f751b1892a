/*
 * Streams samples through FFT frames of a fixed power-of-two size, taken every half frame. Each
 * frame's bins are moved to positions scaled by ratio_, and the signal is rebuilt by cross-fading
 * overlapping frames into an output ring. Input and output are power-of-two rings indexed by
 * absolute sample counts masked to their size. received_, frameStart_ and framesDone_ track how
 * far input, framing and output have got. Process splits calls into pieces no longer than the
 * largestCall given to Reset, which sized the rings. Output lags input by Delay() samples.
 */
#include "effects/fft_frame_processor.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <new>

#include "dsp/fft_plan_lock.h"

namespace velmora::fxrack {
namespace {

size_t FrameSizeFor(size_t requested) {
  // For example, a request of 1000 gives 1024, and anything below 16 gives 16.
  return std::bit_ceil(std::max<size_t>(requested, 16));
}

}  // namespace

SpectralFrameProcessor::SpectralFrameProcessor(size_t frameSize, float ratio,
                                               size_t largestCall)
    : frameSize_(FrameSizeFor(frameSize)), ratio_(ratio) {
  const size_t n = frameSize_;
  timeData_ = fftwf_alloc_real(n);
  bins_ = reinterpret_cast<float*>(fftwf_alloc_complex(n / 2 + 1));
  if (!timeData_ || !bins_) {
    fftwf_free(timeData_);
    fftwf_free(bins_);
    throw std::bad_alloc();
  }
  {
    std::lock_guard<std::mutex> lock(dsp::FftPlanMutex());
    auto* complexBins = reinterpret_cast<fftwf_complex*>(bins_);
    forward_ = fftwf_plan_dft_r2c_1d(static_cast<int>(n), timeData_, complexBins,
                                     FFTW_ESTIMATE);
    inverse_ = fftwf_plan_dft_c2r_1d(static_cast<int>(n), complexBins, timeData_,
                                     FFTW_ESTIMATE);
  }
  if (!forward_ || !inverse_) {
    ReleaseFft();
    throw std::bad_alloc();
  }
  try {
    // Reset allocates the rings; if it throws, the destructor will not run, so the plans and
    // buffers are released here.
    Reset(largestCall);
  } catch (...) {
    ReleaseFft();
    throw;
  }
}

SpectralFrameProcessor::~SpectralFrameProcessor() { ReleaseFft(); }

void SpectralFrameProcessor::ReleaseFft() {
  {
    std::lock_guard<std::mutex> lock(dsp::FftPlanMutex());
    if (forward_) fftwf_destroy_plan(static_cast<fftwf_plan>(forward_));
    if (inverse_) fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_));
  }
  forward_ = inverse_ = nullptr;
  fftwf_free(timeData_);
  fftwf_free(bins_);
  timeData_ = bins_ = nullptr;
}

void SpectralFrameProcessor::Reset(size_t largestCall) {
  pieceLimit_ = std::max<size_t>(largestCall, 1);
  const size_t n = frameSize_;
  // The input holds at most a frame less one sample plus a call; the output spans from
  // the read position (Delay() behind) to the end of the last frame written.
  const size_t ringSize = std::bit_ceil(n + n / 2 + 2 * pieceLimit_);
  input_.assign(ringSize, 0.0f);
  output_.assign(ringSize, 0.0f);
  inputMask_ = outputMask_ = ringSize - 1;
  // Zeroing the counters restarts framing, so the first frame after Reset is written without a
  // cross-fade.
  received_ = frameStart_ = framesDone_ = 0;
}

void SpectralFrameProcessor::Process(const float* in, float* out, size_t count) {
  while (count > 0) {
    const size_t piece = std::min(count, pieceLimit_);
    ProcessPiece(in, out, piece);
    in += piece;
    out += piece;
    count -= piece;
  }
}

void SpectralFrameProcessor::ProcessPiece(const float* in, float* out, size_t count) {
  const int64_t n = static_cast<int64_t>(frameSize_);
  const int64_t half = n / 2;
  // Output sample i answers input sample i - Delay(): read positions of this piece.
  const int64_t readStart = received_ - static_cast<int64_t>(Delay());

  for (size_t i = 0; i < count; ++i) {
    input_[static_cast<size_t>(received_ + static_cast<int64_t>(i)) & inputMask_] = in[i];
  }
  received_ += static_cast<int64_t>(count);

  // A frame is taken once N samples past frameStart_ have arrived, and the start then advances by
  // half a frame, so consecutive frames overlap by half.
  while (received_ - frameStart_ >= n) {
    for (int64_t k = 0; k < n; ++k) {
      timeData_[k] = input_[static_cast<size_t>(frameStart_ + k) & inputMask_];
    }
    TransformFrame();
    // Frame j lands at output positions j * N/2 .. j * N/2 + N - 1.
    const int64_t at = framesDone_ * half;
    const float scale = 1.0f / static_cast<float>(n);
    for (int64_t k = 0; k < n; ++k) {
      const float value = timeData_[k] * scale;
      float& slot = output_[static_cast<size_t>(at + k) & outputMask_];
      // The first half of each later frame fades linearly from the previous frame's tail into the
      // new one; the second half is written plainly and becomes the tail the next frame fades
      // from.
      if (framesDone_ > 0 && k < half) {
        // For example, N = 1024 and k = 128 give a fade of 0.25, so the slot keeps three quarters
        // of its old value.
        const float fade = static_cast<float>(k) / static_cast<float>(half);
        slot = value * fade + slot * (1.0f - fade);
      } else {
        slot = value;
      }
    }
    ++framesDone_;
    frameStart_ += half;
  }

  for (size_t i = 0; i < count; ++i) {
    const int64_t position = readStart + static_cast<int64_t>(i);
    // Positions before the first sample, during the initial Delay(), read as silence.
    out[i] = position < 0 ? 0.0f : output_[static_cast<size_t>(position) & outputMask_];
  }
}

void SpectralFrameProcessor::TransformFrame() {
  fftwf_execute(static_cast<fftwf_plan>(forward_));
  MoveBins();
  fftwf_execute(static_cast<fftwf_plan>(inverse_));
}

void SpectralFrameProcessor::MoveBins() {
  const int64_t last = static_cast<int64_t>(frameSize_ / 2);
  const double r = ratio_;
  // A ratio of exactly 1 leaves the spectrum unchanged and skips the work.
  if (r == 1.0) return;
  float* bins = bins_;
  // Where bin k goes; -1 when that is outside 0 .. N/2 (the value is then dropped).
  auto target = [&](int64_t k) -> int64_t {
    // k × r is rounded to the nearest bin; for example, r = 0.5 sends bin 5 to trunc(3.0) = 3.
    const double t = std::trunc(static_cast<double>(k) * r + 0.5);
    return (t >= 0.0 && t <= static_cast<double>(last)) ? static_cast<int64_t>(t) : -1;
  };
  auto move = [&](int64_t k) {
    const int64_t t = target(k);
    // A bin that maps to itself is left alone; otherwise the source is zeroed after the copy, so
    // when several sources land on one target, only the last one moved remains.
    if (t == k) return;
    if (t >= 0) {
      bins[2 * t] = bins[2 * k];
      bins[2 * t + 1] = bins[2 * k + 1];
    }
    bins[2 * k] = 0.0f;
    bins[2 * k + 1] = 0.0f;
  };
  // Squeezing reads upwards and stretching downwards, so no bin is read after it was
  // overwritten.
  if (r < 1.0) {
    for (int64_t k = 0; k <= last; ++k) move(k);
  } else {
    for (int64_t k = last; k >= 0; --k) move(k);
  }
}

}  // namespace velmora::fxrack

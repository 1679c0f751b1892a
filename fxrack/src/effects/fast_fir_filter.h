// A long FIR filter on one channel, worked by FFT convolution without added delay: each
// call's samples (in pieces of up to kTransform - taps + 1) are transformed together
// with the taps - 1 inputs before them, multiplied by the taps' spectrum and transformed
// back; the output is the direct-form y[n] = sum of taps[k] x[n - k]. Pieces too short
// for the transform to pay are summed directly.
#pragma once

#include <cstddef>
#include <vector>

namespace velmora::fxrack {

class FastFirFilter {
 public:
  static constexpr size_t kTransform = 2048;

  // `count` taps, at most kTransform / 2. Makes FFT plans (under dsp::FftPlanMutex()).
  FastFirFilter(const float* taps, size_t count);
  ~FastFirFilter();
  FastFirFilter(const FastFirFilter&) = delete;
  FastFirFilter& operator=(const FastFirFilter&) = delete;

  // Replaces the taps (same count) and keeps the past input; allocates nothing.
  void SetTaps(const float* taps);
  // Filters `n` samples; source and destination may be the same array.
  void Filter(const float* source, float* destination, size_t n);

 private:
  void ReleaseFft();
  void FilterPiece(const float* source, float* destination, size_t n);

  std::vector<float> taps_;
  std::vector<float> line_;  // the last taps - 1 inputs, then the current piece
  size_t pieceLimit_;
  float* time_ = nullptr;           // kTransform reals
  float* spectrum_ = nullptr;       // kTransform / 2 + 1 complex, interleaved
  float* tapSpectrum_ = nullptr;    // the taps' spectrum, scaled by 1 / kTransform
  void* forward_ = nullptr;
  void* inverse_ = nullptr;
};

}  // namespace velmora::fxrack

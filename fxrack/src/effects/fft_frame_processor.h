// Pitch shifting without a change of length, one channel at a time: the signal is cut
// into frames of N samples that overlap by half, each frame's spectrum is stretched or
// squeezed by the ratio r (bin k moves to bin round(k * r)), and the frames are put back
// together with a linear cross-fade over their overlapping halves.
//
// Using it outside a graph (one object per channel, single-threaded per object):
//
//   fxrack::SpectralFrameProcessor shifter(1024, 2.0f, 4096);  // N, ratio, largest call
//   shifter.Process(in, out, count);  // `count` output samples for `count` inputs
//   shifter.Reset(8192);              // new largest call, delay restarted
//
// Every call returns as many samples as it was given, delayed by Delay() = N + N/2
// samples: the first Delay() samples after construction or Reset are silence. Calls
// longer than the announced largest call are accepted (they are worked in pieces).
// Construction and Reset allocate and make FFT plans (under dsp::FftPlanMutex());
// Process allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::fxrack {

class SpectralFrameProcessor {
 public:
  // `frameSize` is rounded up to a power of two, at least 16.
  SpectralFrameProcessor(size_t frameSize, float ratio, size_t largestCall);
  ~SpectralFrameProcessor();
  SpectralFrameProcessor(const SpectralFrameProcessor&) = delete;
  SpectralFrameProcessor& operator=(const SpectralFrameProcessor&) = delete;

  // Takes effect at the next frame. 1 leaves frames unchanged; bins a ratio moves outside
  // 0 .. N/2 (ratios above 1, or at or below 0) are dropped.
  void SetRatio(float ratio) { ratio_ = ratio; }
  float Ratio() const { return ratio_; }
  size_t FrameSize() const { return frameSize_; }
  size_t Delay() const { return frameSize_ + frameSize_ / 2; }

  // Forgets all input and output: the next frame starts a new signal, and the next
  // Delay() samples are silence. The rings are sized for calls of up to `largestCall`.
  void Reset(size_t largestCall);

  // Appends `count` input samples and writes `count` output samples; `in` and `out` may
  // be the same array.
  void Process(const float* in, float* out, size_t count);

 private:
  void ReleaseFft();
  void ProcessPiece(const float* in, float* out, size_t count);
  void TransformFrame();
  void MoveBins();

  size_t frameSize_;
  float ratio_;
  size_t pieceLimit_ = 0;  // the largest call the rings are sized for

  // Rings indexed by absolute sample counts masked to their power-of-two size.
  std::vector<float> input_;
  std::vector<float> output_;
  size_t inputMask_ = 0;
  size_t outputMask_ = 0;
  int64_t received_ = 0;     // input samples taken since the reset
  int64_t frameStart_ = 0;   // absolute input index of the next frame
  int64_t framesDone_ = 0;   // frames written since the reset

  // FFT work arrays (FFTW-aligned) and plans: N reals <-> N/2 + 1 complex bins.
  float* timeData_ = nullptr;
  float* bins_ = nullptr;  // interleaved re, im
  void* forward_ = nullptr;
  void* inverse_ = nullptr;
};

}  // namespace velmora::fxrack

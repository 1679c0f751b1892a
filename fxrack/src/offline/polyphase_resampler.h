// A rational resampler by up / down with a windowed-sinc filter of T taps per phase
// (Gaussian window), fed in blocks. The filter's DC gain is 0.8, leaving room for the
// overshoot of the sinc; the output lags the input by (T - 1) / 2 input samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::fxrack {

struct ResamplerDesign {
  int64_t up = 1;
  int64_t down = 1;
  int32_t taps = 162;
  double cutoff = 0.461;  // cycles per input sample
  double window = 0.0116;

  // From 44100 to trunc(stretch x 441) samples per second (stretch in per cent); with
  // `resample` off up = down = 1, the filter still shaped by the stretch.
  static ResamplerDesign ForStretch(double stretch, bool resample);
};

class PolyphaseResampler {
 public:
  using Output = std::function<void(const float* samples, size_t count)>;

  PolyphaseResampler(const ResamplerDesign& design, Output output);

  void Push(const float* samples, size_t count);
  // Feeds T - 1 zeros so the last input samples come out.
  void Flush();

 private:
  void Produce();

  ResamplerDesign design_;
  Output output_;
  std::vector<float> coefficients_;  // phase by phase, T taps each
  std::vector<int64_t> phaseOffset_; // trunc(p x down / up)
  std::vector<float> input_;         // unconsumed input, starting at absolute `inputStart_`
  int64_t inputStart_ = 0;
  int64_t next_ = 0;                 // the next output sample's index
  std::vector<float> produced_;
};

}  // namespace velmora::fxrack

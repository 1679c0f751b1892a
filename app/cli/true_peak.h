// The true peak of interleaved 16-bit PCM: the highest magnitude of the signal
// oversampled (4x below 96 kHz, 2x below 192 kHz, the samples themselves above), with
// 1.0 = full scale. Measured as the PCM passes, in blocks of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::cli {

class TruePeakMeter {
 public:
  // Interleaved frames. The first call fixes the channel count and rate; a later call
  // with other values restarts the interpolation there (the peak so far is kept). Calls
  // with no frames or a channel count or rate below 1 are ignored. How the stream is cut
  // into calls never changes the result.
  void Add(const int16_t* samples, std::size_t frames, int channels, int rate);

  // The highest magnitude over all channels so far, the samples themselves included;
  // 0 before any frames. The stream is taken as silent before its first sample; between
  // the last few samples (fewer than half the filter's length) only the samples count,
  // as the filter needs what follows them.
  double Peak() const;

 private:
  void Start(int channels, int rate);

  int channels_ = 0;
  int rate_ = 0;
  int factor_ = 1;
  // Samples of the previous block the interpolation still needs, per channel.
  std::size_t kept_ = 0;
  // One row per channel: the kept samples, then the block being measured, as floats
  // with 1.0 = full scale.
  std::vector<float> rows_;
  float peak_ = 0;
};

}  // namespace velmora::cli

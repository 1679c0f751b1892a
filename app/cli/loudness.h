// The loudness of the sound that goes to the encoder: integrated loudness (EBU R128)
// and true peak, measured block by block as the PCM passes, and the ReplayGain texts
// made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <ebur128.h>

namespace velmora::cli {

class LoudnessMeter {
 public:
  LoudnessMeter();
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // Interleaved 16-bit frames; the first call fixes the rate and channel count (a later
  // change starts the measure over, which the decoder never does within one file).
  void Add(const int16_t* samples, std::size_t frames, int channels, int rate);

  // False when nothing was measured or the measure failed.
  bool Result(double* loudnessLufs, double* truePeak) const;

 private:
  ebur128_state* state_ = nullptr;
  int channels_ = 0;
  int rate_ = 0;
  bool failed_ = false;
};

// "-6.54 dB": the gain that brings the loudness to the -18 LUFS reference.
std::string ReplayGainText(double loudnessLufs);
// "0.988553": the true peak, 1.0 = full scale.
std::string ReplayPeakText(double truePeak);

}  // namespace velmora::cli

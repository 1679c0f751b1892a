// The loudness of the sound that goes to the encoder: integrated loudness (EBU R128, by
// libebur128) and true peak (our own meter, far cheaper than the library's), measured
// block by block as the PCM passes, and the ReplayGain texts made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <ebur128.h>

#include "cli/true_peak.h"

namespace velmora::cli {

class LoudnessMeter {
 public:
  // With `keepBlocks` the loudness of every gating block is kept as well, so that the
  // files of an album can be gated together later (BlockLoudness).
  explicit LoudnessMeter(bool keepBlocks = false);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // Interleaved 16-bit frames; the first call fixes the rate and channel count (a later
  // change starts the measure over, which the decoder never does within one file).
  void Add(const int16_t* samples, std::size_t frames, int channels, int rate);

  // False when nothing was measured or the measure failed. The loudness of silence (no
  // block above the absolute gate) is minus infinity.
  bool Result(double* loudnessLufs, double* truePeak) const;

  // The loudness (LUFS) of each 400 ms block, one every 100 ms, that lies above the
  // absolute gate of -70 LUFS; only with `keepBlocks`.
  const std::vector<double>& BlockLoudness() const { return blocks_; }

 private:
  void Feed(const int16_t* samples, std::size_t frames);

  ebur128_state* state_ = nullptr;
  TruePeakMeter peak_;
  int channels_ = 0;
  int rate_ = 0;
  bool failed_ = false;
  bool keepBlocks_ = false;
  std::size_t framesPerStep_ = 0;  // 100 ms
  std::size_t framesInStep_ = 0;   // of the 100 ms step being filled
  std::size_t steps_ = 0;          // complete 100 ms steps fed
  std::vector<double> blocks_;
};

// The integrated loudness of gating blocks (from one file or from several files
// together): the mean energy of the blocks above both the absolute gate (-70 LUFS) and
// the relative gate (10 LU under the mean of the blocks above the absolute gate).
// Empty when no block is above the gates (silence).
std::optional<double> GatedLoudness(const std::vector<double>& blockLoudness);

// "-6.54 dB": the gain that brings the loudness to the -18 LUFS reference.
std::string ReplayGainText(double loudnessLufs);
// "0.988553": the true peak, 1.0 = full scale.
std::string ReplayPeakText(double truePeak);

}  // namespace velmora::cli

/*
 * Feeds 16-bit PCM to a libebur128 state in integrated mode and, alongside, to a TruePeakMeter.
 * With kept blocks, it also cuts the input at 100 ms boundaries and, once four steps are in, reads
 * the momentary loudness at each boundary, keeping every finite block at or above -70 LUFS.
 * GatedLoudness repeats the two-gate integration over such kept blocks, so blocks from several
 * files can be gated together. The two text functions format the results for the tag.
 */
#include "cli/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora::cli {

namespace {

constexpr double kReferenceLufs = -18.0;
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
// A gating block is 400 ms long and one starts every 100 ms.
constexpr std::size_t kStepsPerBlock = 4;

double EnergyOf(double loudness) { return std::pow(10.0, (loudness + 0.691) / 10.0); }
double LoudnessOf(double energy) { return -0.691 + 10.0 * std::log10(energy); }

}  // namespace

LoudnessMeter::LoudnessMeter(bool keepBlocks) : keepBlocks_(keepBlocks) {}

LoudnessMeter::~LoudnessMeter() {
  if (state_) ebur128_destroy(&state_);
}

void LoudnessMeter::Add(const int16_t* samples, std::size_t frames, int channels, int rate) {
  if (failed_ || frames == 0 || channels <= 0 || rate <= 0) return;
  // A new rate or channel count throws away the old measurement, its kept blocks and its peak
  // included; failed_ is left as it was.
  if (state_ && (channels != channels_ || rate != rate_)) {
    ebur128_destroy(&state_);
    blocks_.clear();
    peak_ = TruePeakMeter();
  }
  if (!state_) {
    state_ = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                          EBUR128_MODE_I);
    if (!state_) {
      failed_ = true;
      return;
    }
    channels_ = channels;
    rate_ = rate;
    // The library's own 100 ms step, rounded the same way, so that each block read
    // below is the block it gates.
    framesPerStep_ = (static_cast<std::size_t>(rate) + 5) / 10;
    framesInStep_ = 0;
    steps_ = 0;
  }
  peak_.Add(samples, frames, channels, rate);
  if (!keepBlocks_) {
    Feed(samples, frames);
    return;
  }
  // Fed up to each 100 ms boundary: there the library has just formed a gating block,
  // and the momentary loudness is that block's loudness.
  while (frames > 0 && !failed_) {
    // Takes only what completes the current step. At 44100 Hz framesPerStep_ is (44100+5)/10 =
    // 4410, so with 1000 frames already in the step at most 3410 are taken.
    const std::size_t take = std::min(frames, framesPerStep_ - framesInStep_);
    Feed(samples, take);
    samples += take * static_cast<std::size_t>(channels);
    frames -= take;
    framesInStep_ += take;
    // The input ran out mid-step (frames is 0 here); the rest of the step comes with the next
    // call.
    if (framesInStep_ < framesPerStep_) break;
    framesInStep_ = 0;
    // steps_ keeps counting past 4, so from the fourth boundary on every boundary yields one
    // block: the first covers steps 1–4, the next steps 2–5.
    if (++steps_ < kStepsPerBlock) continue;
    double block = 0;
    if (ebur128_loudness_momentary(state_, &block) != EBUR128_SUCCESS) {
      failed_ = true;
    } else if (std::isfinite(block) && block >= kAbsoluteGateLufs) {
      blocks_.push_back(block);
    }
  }
}

void LoudnessMeter::Feed(const int16_t* samples, std::size_t frames) {
  if (ebur128_add_frames_short(state_, samples, frames) != EBUR128_SUCCESS) failed_ = true;
}

bool LoudnessMeter::Result(double* loudnessLufs, double* truePeak) const {
  if (failed_ || !state_) return false;
  double loudness = 0;
  // A NaN counts as failure; minus infinity passes through as a result.
  if (ebur128_loudness_global(state_, &loudness) != EBUR128_SUCCESS || std::isnan(loudness)) return false;
  *loudnessLufs = loudness;
  *truePeak = peak_.Peak();
  return true;
}

std::optional<double> GatedLoudness(const std::vector<double>& blockLoudness) {
  double sum = 0;
  std::size_t count = 0;
  for (const double block : blockLoudness) {
    if (block < kAbsoluteGateLufs) continue;
    sum += EnergyOf(block);
    ++count;
  }
  if (count == 0) return std::nullopt;
  // Example: blocks of -20, -20 and -40 LUFS have a mean energy of about -21.74 LUFS, so the
  // relative gate is -31.74. The second pass drops -40 and answers -20.
  const double relativeGate = LoudnessOf(sum / static_cast<double>(count)) + kRelativeGateLu;
  sum = 0;
  count = 0;
  for (const double block : blockLoudness) {
    if (block < kAbsoluteGateLufs || block < relativeGate) continue;
    sum += EnergyOf(block);
    ++count;
  }
  if (count == 0) return std::nullopt;
  return LoudnessOf(sum / static_cast<double>(count));
}

std::string ReplayGainText(double loudnessLufs) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", kReferenceLufs - loudnessLufs);
  return text;
}

std::string ReplayPeakText(double truePeak) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", truePeak);
  return text;
}

}  // namespace velmora::cli

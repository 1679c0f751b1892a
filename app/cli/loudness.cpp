#include "cli/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora::cli {

namespace {
constexpr double kReferenceLufs = -18.0;
}

LoudnessMeter::LoudnessMeter() = default;

LoudnessMeter::~LoudnessMeter() {
  if (state_) ebur128_destroy(&state_);
}

void LoudnessMeter::Add(const int16_t* samples, std::size_t frames, int channels, int rate) {
  if (failed_ || frames == 0) return;
  if (state_ && (channels != channels_ || rate != rate_)) ebur128_destroy(&state_);
  if (!state_) {
    state_ = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                          EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (!state_) {
      failed_ = true;
      return;
    }
    channels_ = channels;
    rate_ = rate;
  }
  if (ebur128_add_frames_short(state_, samples, frames) != EBUR128_SUCCESS) failed_ = true;
}

bool LoudnessMeter::Result(double* loudnessLufs, double* truePeak) const {
  if (failed_ || !state_) return false;
  double loudness = 0;
  if (ebur128_loudness_global(state_, &loudness) != EBUR128_SUCCESS || !std::isfinite(loudness)) return false;
  double peak = 0;
  for (int channel = 0; channel < channels_; ++channel) {
    double channelPeak = 0;
    if (ebur128_true_peak(state_, static_cast<unsigned>(channel), &channelPeak) != EBUR128_SUCCESS) return false;
    peak = std::max(peak, channelPeak);
  }
  *loudnessLufs = loudness;
  *truePeak = peak;
  return true;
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

/*
 * SetLevels stores each band's dB as linear gain minus 1, so 0 dB becomes 0 and that band adds
 * nothing. For each channel and sample, Process runs one-pole low and high filters and a
 * Chamberlin band-pass. Each of these is stepped four times on the held sample, and the scaled
 * bands are added to the dry signal. A negative mid level instead blends the signal toward a
 * low-pass below the band plus a high-pass above it. Filter state persists per channel across
 * blocks in channels_.
 */
#include "effects/equalizer_set.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::fxrack {
namespace {

constexpr int kOversampling = 4;
constexpr double kOversampledRate = 44100.0 * kOversampling;

double ClampHz(float hz) { return std::isnan(hz) ? 0.0 : std::clamp<double>(hz, 0.0, 22050.0); }

// Coefficient of a one-pole low-pass y += a (x - y) at the oversampled rate.
float OnePole(double hz) {
  return static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * hz / kOversampledRate));
}

// For example, +6 dB gives 10^0.3 - 1 ≈ 0.995 and -6 dB gives about -0.499.
float LevelOf(float db) { return static_cast<float>(std::pow(10.0, db * 0.05) - 1.0); }

// Runs a one-pole low-pass four times over a held input sample.
inline float Settle(float& state, float a, float x) {
  for (int i = 0; i < kOversampling; ++i) state += a * (x - state);
  return state;
}

}  // namespace

void EqualizerSet::SetBands(float lowHz, float midHz, float highHz, float lowWidth,
                            float midWidth, float highWidth) {
  lowHz_ = lowHz;
  midHz_ = midHz;
  highHz_ = highHz;
  lowWidth_ = lowWidth;
  midWidth_ = midWidth;
  highWidth_ = highWidth;
}

void EqualizerSet::SetLevels(float lowDb, float midDb, float highDb) {
  lowLevel_ = LevelOf(lowDb);
  midLevel_ = LevelOf(midDb);
  highLevel_ = LevelOf(highDb);
}

int32_t EqualizerSet::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const float lowLevel = lowLevel_, midLevel = midLevel_, highLevel = highLevel_;
  // With every level at 0 the filters are not stepped, so their state stays frozen while bypassed.
  if (lowLevel == 0 && midLevel == 0 && highLevel == 0) return PassOn(frames, buffer);

  const double midHz = ClampHz(midHz_);
  const double width = std::isnan(midWidth_.get()) ? 0.0 : midWidth_.get();
  const float lowA = OnePole(ClampHz(lowHz_));
  const float highA = OnePole(ClampHz(highHz_));
  // Chamberlin state-variable filter: frequency factor and damping (the width). The
  // band output times the damping has unity gain at the centre.
  const float svfF = static_cast<float>(2.0 * std::sin(std::numbers::pi * midHz / kOversampledRate));
  const float damping = static_cast<float>(width);
  // For example, a 4000 Hz centre with width 1.5 puts the cut low-pass at 1000 Hz and the cut
  // high-pass at 7000 Hz; a negative lower edge becomes 0.
  const double below = midHz - width * midHz / 2;
  const float cutLowA = OnePole(below > 0 ? below : 0.0);
  const float cutHighA = OnePole(std::min(midHz + width * midHz / 2, 22050.0));
  const float keep = 1.0f + midLevel;  // mid cut: share of the signal kept as it is

  for (int32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      ChannelState& s = channels_[static_cast<size_t>(c)];
      float& sample = buffer[2 * i + c];
      const float x = sample;
      const float low = Settle(s.low, lowA, x);
      const float high = x - Settle(s.highLow, highA, x);
      // The low state is updated before the high output is formed, in Chamberlin order, and the
      // band state after four steps serves as the band output.
      for (int k = 0; k < kOversampling; ++k) {
        s.svfLow += svfF * s.svfBand;
        const float svfHigh = x - s.svfLow - damping * s.svfBand;
        s.svfBand += svfF * svfHigh;
      }
      float y = x;
      if (lowLevel != 0) y += lowLevel * low;
      if (midLevel > 0) y += midLevel * damping * s.svfBand;
      if (highLevel != 0) y += highLevel * high;
      if (midLevel < 0) {
        const float cutLow = Settle(s.cutLow, cutLowA, y);
        const float cutHigh = y - Settle(s.cutHighLow, cutHighA, y);
        // For example, -6 dB gives keep ≈ 0.501, so about half of y is replaced by the sum of the
        // low-pass below the band and the high-pass above it.
        y = keep * y + (1.0f - keep) * (cutLow + cutHigh);
      }
      sample = y;
    }
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

// The 32-band linear-phase equaliser and the spectrum analyser against direct DFTs and
// convolutions written in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "effects/fast_fir_filter.h"
#include "effects/band_spectrum_analyser.h"
#include "effects/thirty_two_band_equalizer.h"
#include "effects_support.h"
#include "fxrack.h"

namespace velmora::fxrack {
namespace {

using testing::AmplitudeAt;
using testing::Noise;
using testing::RunEffect;
using testing::StereoTone;
using Eq = ThirtyTwoBandEqualizer;

// Passes the 32 gains in order as separate arguments to the C setter and returns its status: 0 on
// success, 8 when the object is refused.
int32_t SetGains(void* eq, const std::array<float, 32>& g) {
  return C32BandEQ_SetParam(eq, g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9],
                            g[10], g[11], g[12], g[13], g[14], g[15], g[16], g[17], g[18],
                            g[19], g[20], g[21], g[22], g[23], g[24], g[25], g[26], g[27],
                            g[28], g[29], g[30], g[31]);
}

std::array<float, 32> Flat(float gain = 1.0f) {
  std::array<float, 32> g;
  g.fill(gain);
  return g;
}

// The design written out: the response at each bin found by searching the corner list,
// a delay of 400 samples as phase, and the inverse DFT summed directly.
std::vector<double> DirectTaps(const std::array<float, 32>& gains) {
  // Corner points are gain 0 at 0 Hz, each band's gain at its listed frequency, and gain 31 at
  // 22050 Hz, so the response is flat below the first band and above the last.
  std::vector<std::pair<double, double>> corners = {{0.0, gains[0]}};
  for (size_t b = 0; b < 32; ++b) corners.push_back({Eq::kBandHz[b], gains[b]});
  corners.push_back({22050.0, gains[31]});
  auto response = [&](double hz) {
    // Finds the first corner above hz and interpolates linearly in Hz from the corner before it.
    // Halfway between gains of 1 and 0 gives 0.5, and an hz at or past the last corner takes the
    // last gain.
    for (size_t c = 1; c < corners.size(); ++c) {
      if (hz < corners[c].first) {
        const auto [x0, y0] = corners[c - 1];
        const auto [x1, y1] = corners[c];
        return y0 + (y1 - y0) * (hz - x0) / (x1 - x0);
      }
    }
    return corners.back().second;
  };
  std::vector<double> taps(800);
  for (size_t n = 0; n < 800; ++n) {
    double sum = 0;
    // Only bins 0 to 2048 of the 4096-point transform are summed, each evaluated at k times the
    // fixed spacing.
    for (size_t k = 0; k <= 2048; ++k) {
      // The cosine of a real response, with the phase of a 400-sample delay, gives taps symmetric
      // around index 400.
      const double value = response(double(k) * 10.771861) *
                           std::cos(2 * std::numbers::pi * double(k) * (double(n) - 400) / 4096);
      // Bins 0 and 2048 appear once in the full spectrum; every other bin stands for itself and
      // its mirror, hence the factor 2.
      sum += (k == 0 || k == 2048) ? value : 2 * value;
    }
    // Dividing by 4096 completes the inverse DFT; only the first 800 samples are kept as taps.
    taps[n] = sum / 4096;
  }
  return taps;
}

TEST(ThirtyTwoBandEqualizerEffect, TapsMatchTheDirectDesign) {
  Eq eq;
  const std::vector<float> flat = eq.DesignedTaps();
  // Flat gains design a pure 400-sample delay: a single tap of 1 at index 400.
  for (size_t n = 0; n < 800; ++n) ASSERT_NEAR(flat[n], n == 400 ? 1.0 : 0.0, 1e-6) << n;
  std::array<float, 32> gains;
  // 7 shares no factor with 32, so (b * 7) % 32 takes each value from 0 to 31 once, and the gains
  // span 0.2 to 1.75.
  for (size_t b = 0; b < 32; ++b) gains[b] = 0.2f + 0.05f * float((b * 7) % 32);
  ASSERT_EQ(SetGains(&eq, gains), 0);
  const std::vector<float> taps = eq.DesignedTaps();
  const std::vector<double> expected = DirectTaps(gains);
  for (size_t n = 0; n < 800; ++n) ASSERT_NEAR(taps[n], expected[n], 2e-5) << "tap " << n;
}

TEST(ThirtyTwoBandEqualizerEffect, FiltersEachChannelWithTheTaps) {
  Eq eq;
  std::array<float, 32> gains;
  for (size_t b = 0; b < 32; ++b) gains[b] = b % 3 == 0 ? 0.1f : 1.3f;
  SetGains(&eq, gains);
  const std::vector<float> taps = eq.DesignedTaps();
  const std::vector<float> input = Noise(3000, 0.5f);
  const std::vector<float> out = RunEffect(eq, input, 256);
  ASSERT_EQ(out.size(), input.size());
  for (size_t n = 0; n < input.size() / 2; ++n) {
    for (size_t c = 0; c < 2; ++c) {
      double sum = 0;
      // Direct convolution of one channel of the interleaved input; the condition k <= n treats
      // the time before the start as zero.
      for (size_t k = 0; k < 800 && k <= n; ++k) sum += double(taps[k]) * input[2 * (n - k) + c];
      ASSERT_NEAR(out[2 * n + c], sum, 1e-4) << "frame " << n << " channel " << c;
    }
  }
}

TEST(FastFirFilter, EqualsTheDirectSumForEveryCallSize) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> first(800), second(800), input(12000);
  for (float& v : first) v = dist(random) * 0.05f;
  for (float& v : second) v = dist(random) * 0.05f;
  for (float& v : input) v = dist(random);
  FastFirFilter filter(first.data(), first.size());
  std::vector<float> out(input.size());
  // Short calls summed directly, transformed ones, and calls longer than one transform.
  const size_t calls[] = {1, 50, 127, 128, 1249, 1250, 3000, 7, 2048};
  size_t at = 0, call = 0, switchAt = 0;
  while (at < input.size()) {
    // Cycles through call sizes below, at and above the thresholds the comment above names.
    const size_t n = std::min(calls[call++ % 9], input.size() - at);
    // call has already been incremented, so this is the ninth call. The first eight calls total
    // 5812 samples, so the taps change at sample 5812, before the 2048-sample call.
    if (call == 9) {
      filter.SetTaps(second.data());  // new taps keep the past input
      switchAt = at;
    }
    std::copy(input.begin() + long(at), input.begin() + long(at + n), out.begin() + long(at));
    filter.Filter(out.data() + at, out.data() + at, n);  // in place
    at += n;
  }
  ASSERT_GT(switchAt, 0u);
  for (size_t i = 0; i < input.size(); ++i) {
    // From switchAt on, the second taps are convolved with the whole past input, which checks that
    // SetTaps keeps the history.
    const std::vector<float>& taps = i < switchAt ? first : second;
    double sum = 0;
    for (size_t k = 0; k < 800 && k <= i; ++k) sum += double(taps[k]) * input[i - k];
    ASSERT_NEAR(out[i], sum, 1e-4) << "sample " << i;
  }
}

TEST(ThirtyTwoBandEqualizerEffect, UnityGainsDelayByFourHundredFrames) {
  const double tones[] = {20, 31.5, 100, 440, 1000, 3333, 8000, 12000, 16000, 20000};
  for (double hz : tones) {
    Eq eq;
    const std::vector<float> input = StereoTone(hz, 16384, 0.5);
    const std::vector<float> out = RunEffect(eq, input, 512);
    // From frame 400 (float 800) on, each output equals the input 400 frames earlier, for every
    // tone frequency.
    for (size_t i = 2 * 400; i < out.size(); ++i)
      ASSERT_NEAR(out[i], input[i - 800], 1e-5) << hz << " Hz, float " << i;
    std::vector<float> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    // Measured from frame 400, so the silent start does not lower the level; a result within 0.1
    // dB of 0 means unity gain.
    const double level = AmplitudeAt(left, hz, 400, 16384);
    EXPECT_NEAR(testing::Decibels(level / 0.5), 0.0, 0.1) << hz << " Hz";
  }
}

TEST(ThirtyTwoBandEqualizerEffect, ABandAtZeroTakesItsToneDownTwentyDecibels) {
  // 800 taps resolve about 110 Hz (the main lobe of their rectangular window): bands
  // from 400 Hz up lie at least 85 Hz from their neighbours and get their notch; below,
  // the neighbours' gains of 1 leak in (250 Hz reaches about -13 dB, 315 Hz -17 dB).
  for (size_t band = 14; band < 32; ++band) {
    Eq eq;
    std::array<float, 32> gains = Flat();
    gains[band] = 0.0f;
    SetGains(&eq, gains);
    const double hz = Eq::kBandHz[band];
    const std::vector<float> out = RunEffect(eq, StereoTone(hz, 16384, 0.5), 1024);
    std::vector<float> right;
    for (size_t i = 1; i < out.size(); i += 2) right.push_back(out[i]);
    // Skipping 2048 frames lets the filter fill before the level is measured; -20 dB is an
    // amplitude of 0.05 for this 0.5 tone.
    const double level = AmplitudeAt(right, hz, 2048, 16384);
    EXPECT_LT(testing::Decibels(level / 0.5), -20.0) << hz << " Hz";
  }
}

TEST(ThirtyTwoBandEqualizerEffect, SetterRefusesNullAndOtherKinds) {
  SpectrumAnalyser other;
  EXPECT_EQ(SetGains(nullptr, Flat()), 8);
  // An analyser stands in as an object of a different kind; both calls are refused with 8.
  EXPECT_EQ(SetGains(&other, Flat()), 8);
}

// The analyser written out: a direct DFT of the windowed mono mix, band averages of the
// amplitude scaled by 2 / 1024, and the logarithmic scale.
std::array<double, 64> DirectBands(const std::vector<float>& block) {
  // At most 1024 frames are used. A shorter block counts as zero past its end, while the window
  // keeps its 1024-sample length.
  const size_t used = std::min<size_t>(1024, block.size() / 2);
  std::array<double, 64> bands{};
  for (size_t band = 0; band < 64; ++band) {
    double sum = 0;
    // Band b averages bins 8b to 8b + 7, so the 64 bands cover bins 0 to 511.
    for (size_t k = band * 8; k < band * 8 + 8; ++k) {
      std::complex<double> bin;
      for (size_t n = 0; n < used; ++n) {
        // A Blackman window, always 1024 samples long.
        const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * double(n) / 1024) +
                         0.08 * std::cos(4 * std::numbers::pi * double(n) / 1024);
        const double mono = (double(block[2 * n]) + block[2 * n + 1]) / 2;
        bin += mono * w * std::polar(1.0, -2 * std::numbers::pi * double(k * n) / 1024);
      }
      sum += std::abs(bin) * 2 / 1024;
    }
    // The band average is scaled to 0..255 and clamped to at least 1, so the base-255 logarithm
    // lies in [0, 1] and silence reads 0. An average of 0.5 gives 127.5, which reads about 0.875.
    const double v = std::min(255.0, std::max(1.0, sum / 8 * 255));
    bands[band] = std::log(v) / std::log(255.0);
  }
  return bands;
}

TEST(SpectrumAnalyserEffect, BandsMatchTheDirectTransformAndBlocksPassUnchanged) {
  std::vector<float> block = StereoTone(1000, 1500, 0.8);
  const std::vector<float> noise = Noise(1500, 0.05f);
  const std::vector<float> high = StereoTone(9000, 1500, 0.3);
  for (size_t i = 0; i < block.size(); ++i) block[i] += noise[i] + (i % 2 ? high[i] : 0);
  // Tests a block longer than, equal to and shorter than the 1024 analysed frames.
  for (size_t frames : {size_t{1500}, size_t{1024}, size_t{300}}) {
    SpectrumAnalyser analyser;
    const std::vector<float> input(block.begin(), block.begin() + 2 * frames);
    // The whole block is pushed in one call and must come out unchanged.
    EXPECT_EQ(RunEffect(analyser, input, frames), input) << frames;
    float row[64];
    // Age 0 is the row from the block just analysed.
    ASSERT_EQ(Spektrum_GetData(&analyser, row, 0), 0);
    const std::array<double, 64> expected = DirectBands(input);
    for (size_t b = 0; b < 64; ++b) ASSERT_NEAR(row[b], expected[b], 1e-4) << frames << ": band " << b;
    // The 1 kHz tone (bin 23) lies in band 2, the strongest.
    EXPECT_EQ(std::max_element(row, row + 64) - row, 2) << frames;
    EXPECT_GT(row[2], 0.25f);
  }
}

TEST(SpectrumAnalyserEffect, KeepsFiftyRowsNewestFirst) {
  SpectrumAnalyser analyser;
  float row[64];
  // Age 49, the oldest of the 50 rows, is valid before any analysis and reads all zeros.
  ASSERT_EQ(Spektrum_GetData(&analyser, row, 49), 0);
  for (float v : row) EXPECT_EQ(v, 0.0f) << "nothing analysed yet";
  const double tones[] = {500, 2000, 8000};
  // Each 1024-frame run adds one row, so the row for the 8 kHz tone is the newest.
  for (double hz : tones) RunEffect(analyser, StereoTone(hz, 1024, 0.8), 1024);
  for (size_t age = 0; age < 3; ++age) {
    ASSERT_EQ(Spektrum_GetData(&analyser, row, int32_t(age)), 0);
    const double hz = tones[2 - age];
    // The expected band is the tone's bin over 8, truncated: 500 Hz gives 1, 2 kHz gives 5 and 8
    // kHz gives 23.
    EXPECT_EQ(size_t(std::max_element(row, row + 64) - row), size_t(hz / 43.066 / 8)) << hz;
  }
  RunEffect(analyser, std::vector<float>(2 * 1024, 0.0f), 1024);
  ASSERT_EQ(Spektrum_GetData(&analyser, row, 0), 0);
  for (float v : row) EXPECT_EQ(v, 0.0f) << "silence is the bottom of the scale";
  // Ages outside 0 to 49 and a null row return 2; a null analyser returns 8.
  for (int32_t bad : {-1, 50, INT32_MIN, INT32_MAX})
    EXPECT_EQ(Spektrum_GetData(&analyser, row, bad), 2) << bad;
  EXPECT_EQ(Spektrum_GetData(&analyser, nullptr, 0), 2);
  EXPECT_EQ(Spektrum_GetData(nullptr, row, 0), 8);
}

}  // namespace
}  // namespace velmora::fxrack

/*
 * Checks each generator against the measurement functions, so every expectation exercises both
 * sides on known signals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "testsupport/signals.h"

using namespace testsupport;

TEST(Signals, ToneHasItsFrequencyAndLevel) {
  struct Case { double hz; uint32_t rate; uint16_t channels; double amplitude; };
  const Case cases[] = {{1000, 44100, 2, 0.5}, {440, 8000, 1, 0.25}, {5000, 48000, 2, 0.9}};
  for (const Case& c : cases) {
    // One second of frames, so each test frequency completes a whole number of cycles and
    // ToneAmplitude recovers the amplitude with little leakage.
    const auto s = Tone(c.hz, c.rate, c.channels, c.rate, c.amplitude);
    ASSERT_EQ(s.size(), static_cast<size_t>(c.rate) * c.channels);
    for (uint16_t ch = 0; ch < c.channels; ++ch) {
      EXPECT_NEAR(EstimateFrequency(s, c.channels, ch, c.rate), c.hz, c.hz * 1e-3) << c.hz;
      // A sine of amplitude A has an RMS of A/sqrt(2); 0.5 gives about 0.354.
      EXPECT_NEAR(Rms(s, c.channels, ch), c.amplitude / std::sqrt(2.0), 1e-3) << c.hz;
      EXPECT_NEAR(ToneAmplitude(s, c.channels, ch, c.rate, c.hz), c.amplitude, 2e-3) << c.hz;
      // 1.5 times the frequency also completes whole cycles in one second, so its correlation with
      // the tone is close to zero.
      EXPECT_LT(ToneAmplitude(s, c.channels, ch, c.rate, c.hz * 1.5), 1e-3) << c.hz;
    }
    EXPECT_NEAR(PeakAbs(s), c.amplitude * 32767, 2);
  }
}

TEST(Signals, StereoTonesKeepChannelsApart) {
  const auto s = StereoTones(500, 3000, 44100, 44100, 0.5);
  EXPECT_NEAR(EstimateFrequency(s, 2, 0, 44100), 500, 0.5);
  EXPECT_NEAR(EstimateFrequency(s, 2, 1, 44100), 3000, 3);
  EXPECT_LT(ToneAmplitude(s, 2, 0, 44100, 3000), 1e-3);
  EXPECT_LT(ToneAmplitude(s, 2, 1, 44100, 500), 1e-3);
}

TEST(Signals, NoiseIsReproducibleAndAtItsLevel) {
  const auto a = Noise(7, 2, 100000, 0.6);
  const auto b = Noise(7, 2, 100000, 0.6);
  const auto c = Noise(8, 2, 100000, 0.6);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Uniform noise in [-A, A] has an RMS of A / sqrt(3).
  EXPECT_NEAR(Rms(a, 2, 0), 0.6 / std::sqrt(3.0), 5e-3);
  EXPECT_LE(PeakAbs(a), static_cast<int>(0.6 * 32767) + 1);
}

TEST(Signals, SilenceClicksAndCompare) {
  EXPECT_EQ(PeakAbs(Silence(2, 1000)), 0);
  const auto clicks = ClickTrain(1, 1000, 100, 0.5);
  int nonZero = 0;
  for (int16_t s : clicks) nonZero += s != 0;
  // Clicks fall on frames 0, 100, ..., 900.
  EXPECT_EQ(nonZero, 10);

  const std::vector<int16_t> x = {0, 10, -10, 5};
  const std::vector<int16_t> y = {0, 11, -10, 3, 99};
  const Difference d = Compare(x, y);
  EXPECT_EQ(d.compared, 4u);
  EXPECT_EQ(d.maxAbs, 2);
  EXPECT_EQ(d.firstMismatch, 1u);
  // The differences are 0, 1, 0 and 2, giving sqrt(5/4) on the 32768 scale. The fifth element of y
  // lies outside the compared length.
  EXPECT_NEAR(d.rms, std::sqrt((1.0 + 4.0) / 4.0) / 32768.0, 1e-12);
}

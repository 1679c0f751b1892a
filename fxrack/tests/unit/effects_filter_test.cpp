// Dynamics and filter effects (compressor, limiter, three-band equaliser, resonant
// low-pass, auto-wah), each against its formulas written out in the test.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

#include "effects/auto_wah.h"
#include "effects/compander.h"
#include "effects/equalizer_set.h"
#include "effects/limiter.h"
#include "effects/resonator.h"
#include "effects_support.h"
#include "fxrack.h"

namespace velmora::fxrack {
namespace {

using testing::AmplitudeAt;
using testing::Noise;
using testing::RunEffect;
using testing::StereoTone;

// The size check runs first, so a length mismatch fails before any indexing. ASSERT_NEAR stops at
// the first interleaved float that is outside the tolerance and reports its index.
void ExpectClose(const std::vector<float>& out, const std::vector<double>& expected,
                 double tolerance, const std::string& label) {
  ASSERT_EQ(out.size(), expected.size()) << label;
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_NEAR(out[i], expected[i], tolerance) << label << ", float " << i;
}

// Noise whose level changes every 700 frames, so peaks rise above and fall below.
std::vector<float> SwellingNoise(size_t frames) {
  std::vector<float> out = Noise(frames, 1.0f, 11);
  const float levels[] = {0.2f, 0.9f, 0.4f, 1.0f, 0.1f, 0.75f};
  // Indices count interleaved floats, so 1400 floats are 700 stereo frames. The six levels repeat
  // every 4200 frames, and each level scales both channels of a frame alike.
  for (size_t i = 0; i < out.size(); ++i) out[i] *= levels[(i / 1400) % 6];
  return out;
}

// The block-peak gain: a deque of peaks (newest in front) read attack ms back.
std::vector<double> PeakGain(const std::vector<float>& x, size_t block, double threshold,
                             double attackMs, const std::function<double(double)>& above) {
  // The deque starts with 100 zero peaks, so the interpolated look-up below has entries before 100
  // real peaks exist. Each push at the front is paired with a pop at the back, which keeps exactly
  // 100.
  std::deque<double> peaks(100, 0.0);
  std::vector<double> y(x.begin(), x.end());
  // Walks the same block boundaries the effect sees. first counts frames, and n is the block's
  // size, which is shorter for the last block.
  for (size_t first = 0; first < x.size() / 2; first += block) {
    const size_t n = std::min(block, x.size() / 2 - first);
    // Each block is cut into 500-float pieces (250 frames) from its own start. A 300-frame block
    // gives two peaks, one over 500 floats and one over the remaining 100, and both channels share
    // each peak.
    for (size_t s = 0; s < 2 * n; s += 500) {
      double peak = 0;
      for (size_t i = s; i < std::min(2 * n, s + 500); ++i)
        peak = std::max(peak, std::fabs(double(x[2 * first + i])));
      peaks.push_front(peak);
      peaks.pop_back();
    }
    // Converts attack ms to samples at 44.1 per ms, adds the block length and counts the result in
    // 500-float peaks. Example: attack 100 and block 300 give (4410 + 300) / 500 = 9.42, a mix of
    // peaks 9 and 10.
    double p = (attackMs * 44.1 + double(n)) / 500;
    // Clamping to 1..98 keeps p - 1 at 0 or above and i + 1 at 99 or below inside at. Attack 0
    // with block 256 gives 0.512, which is raised to 1.
    p = std::min(98.0, std::max(1.0, p));
    auto at = [&](double q) {
      const size_t i = size_t(q);
      // Linear interpolation between neighbouring peaks, weighted by the fractional part of q.
      return peaks[i] * (1 - (q - double(i))) + peaks[i + 1] * (q - double(i));
    };
    // a is the older peak, further back, and b is the newer one. The gain ramps from a's gain at
    // the block's first frame toward b's gain at its end.
    const double a = at(p), b = at(p - 1);
    // When neither peak is over the threshold, the block stays as the copy of the input, so quiet
    // stretches pass unchanged.
    if (a <= threshold && b <= threshold) continue;
    auto gain = [&](double peak) { return peak > threshold ? above(peak) : 1.0; };
    for (size_t i = 0; i < n; ++i) {
      // The ramp would reach gain(b) only at i = n, so the last frame stops one step short of it.
      const double g = gain(a) + (gain(b) - gain(a)) * double(i) / double(n);
      y[2 * (first + i)] *= g;
      y[2 * (first + i) + 1] *= g;
    }
  }
  return y;
}

TEST(CompanderEffect, MatchesThePeakGainWrittenOut) {
  const std::vector<float> input = SwellingNoise(8000);
  struct Case {
    float threshold, ratio;
    int32_t attack;
    size_t block;
  };
  // Attacks 0 and 5000 land on the two clamp ends of the read-back position. Block sizes 256 and
  // 1000 move where the peaks fall relative to block edges.
  for (const Case& c : {Case{0.7f, 1.5f, 100, 300}, Case{0.5f, 2, 0, 256}, Case{0.3f, 4, 5000, 300},
                        Case{0.6f, 3, 20, 1000}}) {
    Compander effect;
    ASSERT_EQ(Compander_SetParam(&effect, c.threshold, c.ratio), 0);
    ASSERT_EQ(Compander_SetAttack(&effect, c.attack), 0);
    const double t = c.threshold, r = c.ratio;
    // Above the threshold the excess is divided by the ratio. Threshold 0.5, ratio 2 and peak 0.9
    // give ((0.4 / 2) + 0.5) / 0.9 ≈ 0.778, which brings the peak to 0.7.
    ExpectClose(RunEffect(effect, input, c.block),
                PeakGain(input, c.block, t, c.attack,
                         [&](double peak) { return ((peak - t) / r + t) / peak; }),
                1e-5, "compander threshold " + std::to_string(c.threshold));
  }
}

TEST(LimiterEffect, MatchesThePeakGainWrittenOut) {
  const std::vector<float> input = SwellingNoise(8000);
  // Attack 0 reads back at the clamp minimum, and threshold 0.9 lets only the loudest swells of
  // the noise through.
  for (const auto& [threshold, attack] : {std::pair{0.7f, 100}, {0.3f, 10}, {0.9f, 0}}) {
    Limiter effect;
    ASSERT_EQ(Limiter_SetParam(&effect, threshold), 0);
    ASSERT_EQ(Limiter_SetAttack(&effect, attack), 0);
    const double t = threshold;
    // The limiter removes the whole excess: peak 1.0 against threshold 0.3 gets gain 0.3, so the
    // peak lands exactly on the threshold.
    ExpectClose(RunEffect(effect, input, 512),
                PeakGain(input, 512, t, attack, [&](double peak) { return t / peak; }), 1e-5,
                "limiter threshold " + std::to_string(threshold));
  }
}

TEST(PeakDynamics, QuietSignalsPassUntouchedAndExtremesStayDefined) {
  const std::vector<float> quiet = Noise(3000, 0.5f);
  Limiter limiter;
  EXPECT_EQ(RunEffect(limiter, quiet), quiet) << "below the default threshold 0.7";
  Compander compander;
  EXPECT_EQ(RunEffect(compander, quiet), quiet);
  // Attacks at the int32 extremes and below zero must still give finite output. The low threshold
  // makes sure the gain path actually runs.
  for (int32_t attack : {INT32_MIN, -1, INT32_MAX}) {
    Limiter_SetAttack(&limiter, attack);
    Limiter_SetParam(&limiter, 0.1f);
    for (float v : RunEffect(limiter, quiet)) ASSERT_TRUE(std::isfinite(v)) << attack;
  }
  Limiter_SetParam(&limiter, -1.0f);  // every peak is "above"; silence must not divide by 0
  for (float v : RunEffect(limiter, std::vector<float>(2000, 0.0f))) ASSERT_EQ(v, 0.0f);
  // Setters return 8 for a null pointer or an effect of another type, so a Limiter handed to a
  // Compander setter is refused.
  EXPECT_EQ(Compander_SetAttack(&limiter, 10), 8) << "not a Compander";
  EXPECT_EQ(Limiter_SetAttack(nullptr, 10), 8);
}

// The three bands: one-pole filters in their closed form at 44.1 kHz (four steps of the
// oversampled filter on a held sample are one step of this), the state-variable filter
// stepped four times per sample.
std::vector<double> ThreeBands(const std::vector<float>& x, double lowHz, double midHz,
                               double highHz, double width, double lowDb, double midDb,
                               double highDb) {
  // Turns decibels into the fraction of a band that is added. 0 dB gives exactly 0, so that band's
  // term is skipped, and 6 dB gives about 0.995.
  auto level = [](double db) { return std::pow(10, db / 20) - 1; };
  const double gl = level(lowDb), gm = level(midDb), gh = level(highDb);
  // One-pole low-pass coefficient at 44.1 kHz; 1 - coefficient is the per-sample decay of the
  // filter state.
  auto coefficient = [](double hz) { return 1 - std::exp(-2 * std::numbers::pi * hz / 44100); };
  // The state-variable filter's frequency factor at four times 44.1 kHz (176400), matching the
  // four inner steps below.
  const double f = 2 * std::sin(std::numbers::pi * midHz / 176400);
  // The mid cut's band edges lie half the width times the centre on either side, kept within 0 and
  // 22050 Hz. Centre 4000 and width 1.5 give 1000 and 7000 Hz.
  const double cutBelow = std::max(0.0, midHz - width * midHz / 2);
  const double cutAbove = std::min(22050.0, midHz + width * midHz / 2);
  std::vector<double> y(x.size());
  for (size_t c = 0; c < 2; ++c) {
    // Every filter state restarts at zero for each channel, and channel c reads every other float
    // starting at c.
    double low = 0, highLow = 0, svfLow = 0, band = 0, cutLow = 0, cutHighLow = 0;
    for (size_t n = c; n < x.size(); n += 2) {
      const double in = x[n];
      low += coefficient(lowHz) * (in - low);
      highLow += coefficient(highHz) * (in - highLow);
      for (int k = 0; k < 4; ++k) {
        // Each held input sample drives four state-variable steps. band is the band-pass output,
        // which is scaled by width when added.
        svfLow += f * band;
        band += f * (in - svfLow - width * band);
      }
      double out = in;
      if (gl != 0) out += gl * low;
      if (gm > 0) out += gm * width * band;
      // The high band is the input minus its one-pole low-pass at highHz.
      if (gh != 0) out += gh * (in - highLow);
      // A cut filters the already shaped output through two low-passes and adds gm times their
      // difference: out + gm * (cutHighLow - cutLow). At -12 dB gm ≈ -0.749, which removes about
      // three quarters of the band between the two edges.
      if (gm < 0) {
        cutLow += coefficient(cutBelow) * (out - cutLow);
        cutHighLow += coefficient(cutAbove) * (out - cutHighLow);
        out = (1 + gm) * out - gm * (cutLow + out - cutHighLow);
      }
      y[n] = out;
    }
  }
  return y;
}

TEST(EqualizerSetEffect, MatchesTheThreeBandsWrittenOut) {
  const std::vector<float> input = Noise(4000, 0.5f);
  struct Case {
    float low, mid, high;
  };
  for (const Case& c : {Case{6, 0, 0}, Case{0, 6, 0}, Case{0, 0, -6}, Case{0, -12, 0},
                        Case{3, 4, 5}, Case{-20, -3, 10}}) {
    EqualizerSet effect;
    ASSERT_EQ(EQSet_SetLevels(&effect, c.low, c.mid, c.high), 0);
    // The reference is given low 120 Hz, mid 4000 Hz, high 12000 Hz and width 1.5 for a default
    // EqualizerSet. The 1e-4 tolerance allows for float processing against double arithmetic.
    ExpectClose(RunEffect(effect, input, 300),
                ThreeBands(input, 120, 4000, 12000, 1.5, c.low, c.mid, c.high), 1e-4,
                "levels " + std::to_string(c.low) + "/" + std::to_string(c.mid) + "/" +
                    std::to_string(c.high));
  }
  EqualizerSet moved;
  EQSet_SetBands(&moved, 300, 1000, 6000, 9, 0.8f, 9);
  EQSet_SetLevels(&moved, -4, 8, 2);
  ExpectClose(RunEffect(moved, input, 300), ThreeBands(input, 300, 1000, 6000, 0.8, -4, 8, 2),
              1e-4, "moved bands");
}

TEST(EqualizerSetEffect, ZeroDecibelsEverywherePassesUntouched) {
  const std::vector<float> input = Noise(2000);
  EqualizerSet effect;
  EXPECT_EQ(RunEffect(effect, input), input) << "defaults";
  EQSet_SetLevels(&effect, 6, 6, 6);
  // Running with boosts first fills the filters' state. The next check shows that returning to 0
  // dB bypasses every band exactly, whatever state remains.
  RunEffect(effect, input);
  ASSERT_EQ(EQSet_SetLevels(&effect, 0, 0, 0), 0);
  EXPECT_EQ(effect.LowLevel(), 0.0f);
  EXPECT_EQ(RunEffect(effect, input), input) << "after 0, 0, 0";
}

TEST(EqualizerSetEffect, MidBoostLiftsItsCentreBySixDecibels) {
  EqualizerSet effect;
  EQSet_SetLevels(&effect, 0, 6, 0);
  // The input is a 4000 Hz stereo tone at amplitude 0.25, so the left channel's amplitude divided
  // by 0.25 is the gain at the mid centre. 6 dB is a factor of about 2, accepted within half a
  // decibel.
  const std::vector<float> out = RunEffect(effect, StereoTone(4000, 8192, 0.25), 512);
  std::vector<float> left;
  for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
  EXPECT_NEAR(testing::Decibels(AmplitudeAt(left, 4000, 4096, 8192) / 0.25), 6.0, 0.5);
}

// The ladder with its four stages written as separate variables.
std::vector<double> Ladder(const std::vector<float>& x, double cutoff, double resonance,
                           double gain) {
  // f is the cutoff as a fraction of 22050 Hz, and k and p are polynomials in it. Resonance is
  // scaled up as p falls: cutoff 3000 gives f ≈ 0.136, k ≈ -0.540, p ≈ 0.230, and resonance 1
  // becomes r ≈ 2.91.
  const double f = cutoff * 2 / 44100;
  const double k = 3.6 * f - 1.6 * f * f - 1;
  const double p = (k + 1) / 2;
  const double r = resonance * std::exp((1 - p) * 1.386249);
  std::vector<double> y(x.size());
  for (size_t c = 0; c < 2; ++c) {
    double oldx = 0, y1 = 0, y2 = 0, y3 = 0, y4 = 0;
    for (size_t n = c; n < x.size(); n += 2) {
      // Feedback subtracts r times the previous sample's fourth-stage output from the gained
      // input.
      const double in = gain * x[n] - r * y4;
      // Each stage mixes its input with that input's previous value (oldx, or the earlier stage's
      // last output) and subtracts k times its own last output.
      const double n1 = (in + oldx) * p - k * y1;
      const double n2 = (n1 + y1) * p - k * y2;
      const double n3 = (n2 + y2) * p - k * y3;
      double n4 = (n3 + y3) * p - k * y4;
      // A cubic soft clip, x - x³/6, is applied only to the fourth stage, before it is stored and
      // fed back.
      n4 = n4 - n4 * n4 * n4 / 6;
      // All states update together after the new values are computed, so every stage used the
      // previous sample's states.
      oldx = in, y1 = n1, y2 = n2, y3 = n3, y4 = n4;
      y[n] = y4;
    }
  }
  return y;
}

TEST(ResonatorEffect, MatchesTheLadderWrittenOut) {
  const std::vector<float> input = Noise(3000, 0.5f);
  struct Case {
    float cutoff, resonance, gain;
  };
  for (const Case& c : {Case{3000, 1, 1}, Case{500, 0.2f, 2}, Case{8000, 0.9f, 0.5f},
                        Case{12000, 0, 1}}) {
    Resonator effect;
    ASSERT_EQ(Resonator_SetParam(&effect, c.cutoff, c.resonance, c.gain), 0);
    ExpectClose(RunEffect(effect, input, 256), Ladder(input, c.cutoff, c.resonance, c.gain),
                1e-4, "cutoff " + std::to_string(c.cutoff));
  }
}

// The wah's band-pass with its envelope, all in per-channel arrays.
std::vector<double> Wah(const std::vector<float>& x, float maxHz, float q) {
  std::vector<double> y(x.size());
  for (size_t c = 0; c < 2; ++c) {
    // The reference keeps float state and float coefficients throughout. Each history has three
    // entries, and index 0 is the current sample.
    float e = 0, xs[3] = {}, ys[3] = {};
    for (size_t n = c; n < x.size(); n += 2) {
      xs[0] = x[n];
      // One-pole envelope follower: for a steady magnitude a, it settles at 0.002a / 0.001 = 2a.
      e = 0.999f * e + 0.002f * std::fabs(xs[0]);
      // The centre frequency grows with the square of the envelope, clamped between a tenth of
      // maxHz and maxHz. Silence gives 300 Hz at maxHz 3000, and an envelope of 0.5 gives 750 Hz.
      const float centre = std::min(maxHz, std::max(0.1f * maxHz, e * e * maxHz));
      const float w = 2 * std::numbers::pi_v<float> * centre / 44100;
      const float alpha = std::sin(w) / (2 * q);
      // A band-pass biquad normalised by 1 + alpha. Its input term is scaled by 10 to the power of
      // the envelope, so e = 0.5 multiplies it by about 3.16.
      ys[0] = std::pow(10.0f, e) * alpha / (1 + alpha) * (xs[0] - xs[2]) +
              2 * std::cos(w) / (1 + alpha) * ys[1] - (1 - alpha) / (1 + alpha) * ys[2];
      y[n] = ys[0];
      // The histories shift only after the output is written.
      xs[2] = xs[1], xs[1] = xs[0];
      ys[2] = ys[1], ys[1] = ys[0];
    }
  }
  return y;
}

// The wah's filter belongs to the library: silence long enough brings it to rest.
void SettleSharedWah() {
  // The reference always starts from zero state. Each comparison calls this first; otherwise the
  // state left by the previous case would carry into the next one.
  AutoWah rest;
  RunEffect(rest, std::vector<float>(2 * 200000, 0.0f), 4096);
}

TEST(AutoWahEffect, MatchesTheBandPassWrittenOut) {
  const std::vector<float> input = SwellingNoise(5000);
  for (const auto& [maxHz, q] : {std::pair{3000.0f, 1.0f}, {1500.0f, 4.0f}, {6000.0f, 0.5f}}) {
    SettleSharedWah();
    AutoWah effect;
    ASSERT_EQ(AutoWah_SetParam(&effect, maxHz, q), 0);
    ExpectClose(RunEffect(effect, input, 400), Wah(input, maxHz, q), 1e-4,
                "max " + std::to_string(maxHz));
  }
}

TEST(AutoWahEffect, EveryAutoWahSharesOneFilter) {
  const std::vector<float> input = SwellingNoise(4000);
  // input holds 4000 frames, so these 4000 floats are its first 2000 frames, and second holds the
  // last 2000.
  const std::vector<float> first(input.begin(), input.begin() + 4000);
  const std::vector<float> second(input.begin() + 4000, input.end());
  SettleSharedWah();
  AutoWah one, other;
  // one and other run one after another, while the reference processes the whole input with a
  // single state.
  std::vector<float> out = RunEffect(one, first, 500);
  const std::vector<float> rest = RunEffect(other, second, 500);
  out.insert(out.end(), rest.begin(), rest.end());
  // The second object carries on where the first stopped, as one filter would.
  ExpectClose(out, Wah(input, 3000, 1), 1e-4, "two objects in turn");
}

}  // namespace
}  // namespace velmora::fxrack

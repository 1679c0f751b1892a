// Effects with a delay memory (flanger, chorus, echoes, hall), each checked against its
// recursion written out over the whole signal in the test.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

#include "effects/chorus.h"
#include "effects/delay.h"
#include "effects/flanger.h"
#include "effects/hall.h"
#include "effects/stereo_delay.h"
#include "effects_support.h"
#include "fxrack.h"

namespace velmora::fxrack {
namespace {

using testing::Noise;
using testing::RunEffect;

// Same bounds as the range check in ExtremeSettingsStayDefined: -1 below, 0.99 above.
double Clip(double v) { return std::min(0.99, std::max(-1.0, v)); }

// Stops at the first float outside tolerance, so a mismatch is reported once rather than at every
// later float.
void ExpectClose(const std::vector<float>& out, const std::vector<double>& expected,
                 double tolerance, const std::string& label) {
  ASSERT_EQ(out.size(), expected.size()) << label;
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_NEAR(out[i], expected[i], tolerance) << label << ", float " << i;
}

// The flanger (offset 250, feedback) and the chorus (no offset, dry memory) as one
// sweep written over a flat memory, sample by sample.
std::vector<double> SweptDelay(const std::vector<float>& x, double depthMs, double feedback,
                               double rate, double mix, bool flanger) {
  // One interleaved memory: even slots hold left samples, odd slots right ones.
  std::vector<double> memory(flanger ? 5000 : 10000, 0.0);
  // span is counted in interleaved floats, 44100 frames × 2 channels = 88200 per second, so 2 ms
  // gives 176.
  const long span = long(depthMs * 0.001 * 88200);
  const long offset = flanger ? 250 : 0;
  // For the flanger at 2 ms, used = 176 + 250 = 426 floats.
  const long used = span + offset;
  long w = flanger ? 176 : 1764;
  std::vector<double> y(x.size());
  for (size_t n = 0; n < x.size() / 2; ++n) {
    const double phi = 0.00014247587 * rate * double(n);
    // Dividing by 2 and multiplying by 2 rounds the position down to an even slot before w is
    // added; at n = 0 with span 176: 88 + 250 = 338, + 176 = 514, 514 % 426 = 88, while right
    // takes cos(0) = 1: 426 + 1 + 176 = 603 % 426 = 177.
    const long l = (long((std::sin(phi) + 1) * span * 0.5 + offset) / 2 * 2 + w) % used;
    const long r = (long((std::cos(phi) + 1) * span * 0.5 + offset) / 2 * 2 + 1 + w) % used;
    const double dl = memory[size_t(l)], dr = memory[size_t(r)];
    // Both reads come before the writes, so a read that lands on w still sees the old value; the
    // flanger feeds the delayed value back, the chorus stores only the dry input.
    memory[size_t(w)] = (flanger ? dl * feedback : 0) + x[2 * n];
    memory[size_t(w) + 1] = (flanger ? dr * feedback : 0) + x[2 * n + 1];
    y[2 * n] = Clip(x[2 * n] + mix * dl);
    y[2 * n + 1] = Clip(x[2 * n + 1] + mix * dr);
    w -= 2;
    // w walks down two floats per frame and wraps to the highest even slot below used, 424 when
    // used is 426.
    if (w < 0) w = (used - 2) / 2 * 2;
  }
  return y;
}

TEST(FlangerEffect, MatchesTheSweptDelayWrittenOut) {
  const std::vector<float> input = Noise(6000, 0.5f);
  struct Case {
    float depth, feedback, rate, mix;
  };
  for (const Case& c : {Case{2, 0.8f, 0.5f, 0.7f}, Case{20, 0.5f, 3, 1}, Case{0.1f, 0.9f, 9, 0.5f},
                        Case{7.3f, -0.6f, 1.7f, -0.4f}}) {
    Flanger effect;
    // The reference reads DepthMs() back, so it follows the clamped depth rather than the
    // requested one.
    ASSERT_EQ(Flanger_SetParam(&effect, c.depth, c.feedback, c.rate, c.mix), 0);
    // 333 frames per block puts block boundaries at odd frames inside the sweep.
    ExpectClose(RunEffect(effect, input, 333),
                SweptDelay(input, effect.DepthMs(), c.feedback, c.rate, c.mix, true), 1e-5,
                "flanger depth " + std::to_string(c.depth));
  }
}

TEST(FlangerEffect, DepthIsClampedToATenthAndTwentyMilliseconds) {
  const std::pair<float, float> cases[] = {{50, 20}, {0, 0.1f}, {-3, 0.1f}, {5, 5},
                                           {INFINITY, 20}, {NAN, 0.1f}};
  // Above 20 and infinity clamp to 20; zero, negatives and NaN to 0.1.
  for (const auto& [asked, stored] : cases) {
    Flanger effect;
    ASSERT_EQ(Flanger_SetParam(&effect, asked, 0.8f, 1, 0.5f), 0);
    EXPECT_EQ(effect.DepthMs(), stored) << asked;
  }
}

TEST(ChorusEffect, MatchesTheSweptDelayWrittenOut) {
  const std::vector<float> input = Noise(12000, 0.5f);
  struct Case {
    float depth, rate, mix;
  };
  for (const Case& c : {Case{20, 0.5f, 0.7f}, Case{80, 2, 1}, Case{0.1f, 7, 0.5f},
                        Case{33.3f, 1.1f, -0.3f}}) {
    Chorus effect;
    ASSERT_EQ(Chorus_SetParam(&effect, c.depth, c.rate, c.mix), 0);
    ExpectClose(RunEffect(effect, input, 256),
                SweptDelay(input, effect.DepthMs(), 0, c.rate, c.mix, false), 1e-5,
                "chorus depth " + std::to_string(c.depth));
  }
  // The chorus clamps into 0.1 to 80 ms.
  Chorus clamped;
  Chorus_SetParam(&clamped, 100, 1, 1);
  EXPECT_EQ(clamped.DepthMs(), 80.0f);
  Chorus_SetParam(&clamped, 0.01f, 1, 1);
  EXPECT_EQ(clamped.DepthMs(), 0.1f);
}

// y[n] = x[n] + mix * r[n - d], r[n] = x[n] + feedback * r[n - d]; with d = 0 the
// "delayed" value is the sample just stored.
std::vector<double> Echo(const std::vector<float>& x, size_t channel, long d, double mix,
                         double feedback) {
  const size_t frames = x.size() / 2;
  std::vector<double> r(frames, 0.0), y(frames);
  for (size_t n = 0; n < frames; ++n) {
    const double xn = x[2 * n + channel];
    // A negative index is never read: before d frames have passed the delayed value is 0.
    const double delayed = d == 0 ? xn : (long(n) >= d ? r[n - size_t(d)] : 0.0);
    y[n] = xn + mix * delayed;
    r[n] = xn + feedback * delayed;
  }
  return y;
}

std::vector<double> Interleave(const std::vector<double>& left, const std::vector<double>& right) {
  std::vector<double> out;
  for (size_t i = 0; i < left.size(); ++i) {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

TEST(DelayEffect, MatchesTheEchoRecursion) {
  const std::vector<float> input = Noise(2000, 0.5f);
  struct Case {
    int32_t frames;
    float mix, feedback;
    long used;
  };
  // The last field is the delay the reference uses: -5 frames acts as 0, where each output is x ×
  // (1 + mix).
  for (const Case& c : {Case{37, 0.3f, 0.6f, 37}, Case{1, 1, -0.9f, 1}, Case{0, 0.5f, 0.5f, 0},
                        Case{500, 0.5f, 0.9f, 500}, Case{-5, 0.5f, 0.2f, 0}}) {
    Delay effect;
    ASSERT_EQ(Delay_SetParam(&effect, c.frames, c.mix, c.feedback), 0);
    ExpectClose(RunEffect(effect, input, 64),
                Interleave(Echo(input, 0, c.used, c.mix, c.feedback),
                           Echo(input, 1, c.used, c.mix, c.feedback)),
                1e-5, "delay " + std::to_string(c.frames));
  }
}

TEST(DelayEffect, ImpulseComesBackAtHalfLevelHalfASecondLater) {
  Delay effect;
  // With feedback 0 the echo returns once: the impulse at frame 0 comes back at frame 22050 scaled
  // by mix 0.5, and every other frame is exactly 0.
  ASSERT_EQ(Delay_SetParam(&effect, 22050, 0.5f, 0), 0);
  std::vector<float> input(2 * 30000, 0.0f);
  input[0] = input[1] = 1.0f;
  const std::vector<float> out = RunEffect(effect, input, 512);
  for (size_t i = 0; i < out.size() / 2; ++i) {
    const float expected = i == 0 ? 1.0f : i == 22050 ? 0.5f : 0.0f;
    ASSERT_EQ(out[2 * i], expected) << "frame " << i;
    ASSERT_EQ(out[2 * i + 1], expected) << "frame " << i;
  }
}

TEST(DelayEffect, TwoSecondsAndBeyondComeBackAfterTwoSeconds) {
  // Anything from 88200 frames up, even INT32_MAX, comes back after exactly 88200 frames, two
  // seconds at 44100 Hz.
  for (int32_t frames : {88200, 100000, INT32_MAX}) {
    Delay effect;
    Delay_SetParam(&effect, frames, 1, 0);
    std::vector<float> input(2 * 88300, 0.0f);
    // A left-only impulse at frame 10, float 20; it is expected there and again 88200 frames
    // later, and nowhere else.
    input[2 * 10] = 0.5f;
    const std::vector<float> out = RunEffect(effect, input, 4096);
    EXPECT_EQ(out[2 * 10], 0.5f) << frames;
    EXPECT_EQ(out[2 * (10 + 88200)], 0.5f) << frames;
    float others = 0;
    for (size_t i = 0; i < out.size(); ++i)
      if (i != 20 && i != 2 * (10 + 88200)) others += std::fabs(out[i]);
    EXPECT_EQ(others, 0.0f) << frames;
  }
  Delay lowest;
  Delay_SetParam(&lowest, INT32_MIN, 1, 0);
  const std::vector<float> block = Noise(100);
  const std::vector<float> out = RunEffect(lowest, block);
  // INT32_MIN acts as 0 frames, so with mix 1 each output is x + 1 × x = 2x.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], 2 * block[i]) << "as 0 frames";
}

TEST(StereoDelayEffect, EachChannelHasItsOwnEcho) {
  const std::vector<float> input = Noise(3000, 0.5f);
  StereoDelay effect;
  // Arguments run left frames, mix and feedback, then right frames, mix and feedback, in the same
  // order as Echo takes them.
  ASSERT_EQ(StereoDelay_SetParam(&effect, 100, 0.4f, 0.7f, 333, 0.9f, -0.5f), 0);
  ExpectClose(RunEffect(effect, input, 100),
              Interleave(Echo(input, 0, 100, 0.4, 0.7), Echo(input, 1, 333, 0.9, -0.5)), 1e-5,
              "100 / 333 frames");
  // Unconfigured, both sides echo at 22050 frames with mix 0.5 and feedback 0.9.
  StereoDelay defaults;
  ExpectClose(RunEffect(defaults, input, 100),
              Interleave(Echo(input, 0, 22050, 0.5, 0.9), Echo(input, 1, 22050, 0.5, 0.9)), 1e-5,
              "defaults");
}

// The hall with every delay line as a queue of its length.
struct ReferenceHall {
  std::deque<double> lines[6];
  double gains[4];
  double previous = 0, smooth = 0;
  explicit ReferenceHall(double reverbMs) {
    const double ms[6] = {29.7, 37.1, 41.1, 43.7, 5.0, 1.7};
    // Length is the truncated ms × 44.1 - 2.5, minus 3: 29.7 ms gives 1307 - 3 = 1304 and 1.7 ms
    // gives 72 - 3 = 69, the two values LineLength is checked against.
    for (int i = 0; i < 6; ++i) lines[i].assign(size_t(long(ms[i] * 44.1 - 2.5) - 3), 0.0);
    // Each comb falls by 60 dB over reverbMs: 29.7 ms at 1500 gives 0.001^0.0198, about 0.872 per
    // pass.
    for (int i = 0; i < 4; ++i) gains[i] = std::pow(0.001, ms[i] / reverbMs);
  }
  double Step(double x, double dry, double wet) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
      // The front is the sample stored one line length ago; the new back is that sample scaled by
      // the gain plus the input.
      const double delayed = lines[i].front();
      lines[i].pop_front();
      lines[i].push_back(gains[i] * delayed + x);
      sum += delayed;
    }
    auto allpass = [](std::deque<double>& line, double in) {
      const double old = line.front();
      line.pop_front();
      // Allpass with coefficient 0.7: it stores in + 0.7 × old and outputs old - 0.7 × stored.
      const double m = in + 0.7 * old;
      line.push_back(m);
      return old - 0.7 * m;
    };
    // The summed combs are scaled by 0.25 before the first allpass.
    const double reverb = allpass(lines[5], 0.25 * allpass(lines[4], sum));
    const double v = dry * x + wet * reverb;
    // Damping stage: a quarter of the step from the previous output is applied four times to a
    // running value, and half of that value is taken off the output.
    const double d = (v - previous) / 4;
    previous = v;
    for (int k = 0; k < 4; ++k) smooth = smooth + d - 0.35618964 * smooth;
    return v - smooth / 2;
  }
};

TEST(HallEffect, MatchesTheReverberatorWrittenWithQueues) {
  EXPECT_EQ(Hall::LineLength(0), 1304u);
  EXPECT_EQ(Hall::LineLength(5), 69u);
  std::vector<float> input = Noise(6000, 0.5f);
  for (size_t i = 4000; i < input.size(); ++i) input[i] = 0;  // then the tail alone
  for (int32_t reverbMs : {1500, 300}) {
    Hall effect;
    ASSERT_EQ(Hall_SetParam(&effect, reverbMs, 0.8f, 0.6f), 0);
    ReferenceHall left(reverbMs), right(reverbMs);
    std::vector<double> expected;
    for (size_t n = 0; n < input.size() / 2; ++n) {
      expected.push_back(left.Step(input[2 * n], 0.8, 0.6));
      expected.push_back(right.Step(input[2 * n + 1], 0.8, 0.6));
    }
    // 441-frame blocks, 10 ms each at 44100 Hz.
    const std::vector<float> out = RunEffect(effect, input, 441);
    ExpectClose(out, expected, 1e-4, "reverb " + std::to_string(reverbMs));
    double tail = 0;
    // Sums only floats from 8200 on, after the input went silent at float 4000.
    for (size_t i = 2 * 4100; i < out.size(); ++i) tail += std::fabs(out[i]);
    EXPECT_GT(tail, 1.0) << "the reverberation rings on after the input ends";
  }
}

TEST(HallEffect, UntouchedUntilConfiguredAndANewTimeClearsTheTail) {
  const std::vector<float> input = Noise(2000, 0.5f);
  Hall effect;
  // Before Hall_SetParam the hall returns its input unchanged.
  EXPECT_EQ(RunEffect(effect, input), input);
  // Dry 0 and wet 1 leave only the reverberation at the output.
  Hall_SetParam(&effect, 2000, 0, 1);
  RunEffect(effect, input);
  // Silence after a new reverb time: the old tail is gone; only the damping stage's
  // state dies away within a few samples.
  Hall_SetParam(&effect, 1000, 0, 1);
  const std::vector<float> silence(2 * 500, 0.0f);
  const std::vector<float> after = RunEffect(effect, silence);
  for (size_t i = 0; i < after.size(); ++i) {
    // From frame 100 on the output is exactly 0; frames 10 to 99 need only be below 1e-6, and the
    // first 10 frames are not checked.
    if (i >= 2 * 100) {
      ASSERT_EQ(after[i], 0.0f) << "float " << i;
    } else if (i >= 2 * 10) {
      ASSERT_LT(std::fabs(after[i]), 1e-6) << "float " << i;
    }
  }
  // Zero, negative and maximal reverb times must still give finite output.
  for (int32_t reverbMs : {INT32_MIN, -1, 0, INT32_MAX}) {
    Hall_SetParam(&effect, reverbMs, 0.5f, 0.5f);
    for (float v : RunEffect(effect, input)) ASSERT_TRUE(std::isfinite(v)) << reverbMs;
  }
}

TEST(DelayEffects, ExtremeSettingsStayDefined) {
  const std::vector<float> input = Noise(3000);
  for (float rate : {INFINITY, -INFINITY, NAN, 1e30f, -7.0f}) {
    Flanger flanger;
    Flanger_SetParam(&flanger, 20, 0.99f, rate, 1);
    // Whatever the rate, infinities and NaN included, the clip keeps every float inside -1 to
    // 0.99.
    for (float v : RunEffect(flanger, input)) ASSERT_TRUE(v >= -1.0f && v <= 0.99f) << rate;
    Chorus chorus;
    Chorus_SetParam(&chorus, 80, rate, 1);
    for (float v : RunEffect(chorus, input)) ASSERT_TRUE(v >= -1.0f && v <= 0.99f) << rate;
  }
  StereoDelay stereo;
  // Extreme frame counts on both sides still give no NaN.
  StereoDelay_SetParam(&stereo, INT32_MIN, 1, 1, INT32_MAX, 1, 1);
  for (float v : RunEffect(stereo, input)) ASSERT_FALSE(std::isnan(v));
  EXPECT_EQ(Flanger_SetParam(nullptr, 1, 1, 1, 1), 8);
  EXPECT_EQ(Chorus_SetParam(nullptr, 1, 1, 1), 8);
  EXPECT_EQ(Delay_SetParam(nullptr, 1, 1, 1), 8);
  EXPECT_EQ(StereoDelay_SetParam(nullptr, 1, 1, 1, 1, 1, 1), 8);
  // A StereoDelay passed where a Hall is expected gets 8, like a null pointer.
  EXPECT_EQ(Hall_SetParam(&stereo, 1, 1, 1), 8) << "not a Hall";
}

}  // namespace
}  // namespace velmora::fxrack

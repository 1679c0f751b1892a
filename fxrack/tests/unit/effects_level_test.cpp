// Effects that scale, pan, shape or re-time samples, each checked against its formula
// written out per sample in the test.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "effects/auto_panner.h"
#include "effects/distortion.h"
#include "effects/envelope.h"
#include "effects/master_volume.h"
#include "effects/stereo_width.h"
#include "effects/tremolo.h"
#include "effects/varispeed.h"
#include "effects/volume_pan.h"
#include "effects_support.h"
#include "fxrack.h"

namespace velmora::fxrack {
namespace {

using testing::CaptureSink;
using testing::ExpectFrames;
using testing::Noise;
using testing::PushInBlocks;
using testing::RunEffect;

TEST(VolumePanEffect, ScalesAndPansAsTheTableSays) {
  struct Case {
    float volume, pan, storedPan, leftGain, rightGain;
  };
  // Pan 0.5 turns the left down to volume × (1 - 0.5), so volume 0.5 gives 0.25 left and 0.5
  // right. Pan -0.25 with volume 2 gives right 2 × 0.75 = 1.5. Pans beyond ±1 are stored clamped,
  // and NaN is stored as 0.
  const Case cases[] = {{1, 0, 0, 1, 1},          {0.5f, 0.5f, 0.5f, 0.25f, 0.5f},
                        {2, -0.25f, -0.25f, 2, 1.5f}, {1, 3, 1, 0, 1},
                        {0.8f, -7, -1, 0.8f, 0},  {1, NAN, 0, 1, 1}};
  const std::vector<float> input = Noise(300);
  for (const Case& c : cases) {
    VolumePan effect;
    ASSERT_EQ(VolPan_SetParam(&effect, c.volume, c.pan), 0);
    // The stored pan is read back before any processing, so the clamping is already done by the
    // setter.
    EXPECT_EQ(effect.Pan(), c.storedPan) << "pan " << c.pan;
    ExpectFrames(input, RunEffect(effect, input),
                 [&](size_t, float l, float r, double* ol, double* orr) {
                   *ol = l * c.leftGain;
                   *orr = r * c.rightGain;
                 },
                 1e-6, "volume " + std::to_string(c.volume) + " pan " + std::to_string(c.pan));
  }
}

TEST(StereoWidthEffect, MixesTheChannelsByWidth) {
  const std::vector<float> input = Noise(300);
  for (float width : {1.0f, 0.0f, 0.5f, 2.0f, -1.0f}) {
    StereoWidth effect;
    ASSERT_EQ(Spatial_SetParam(&effect, width), 0);
    ExpectFrames(input, RunEffect(effect, input),
                 [&](size_t, float l, float r, double* ol, double* orr) {
                   // Mid/side mixing. Width 1 gives back l and r, and width 0 puts mid on both
                   // sides. Width 2 doubles the side, and width -1 swaps the channels, since mid -
                   // side = r.
                   const double mid = (double(l) + r) / 2, side = (double(l) - r) / 2;
                   *ol = mid + width * side;
                   *orr = mid - width * side;
                 },
                 1e-6, "width " + std::to_string(width));
  }
  // Width 0 is checked again against the mono average computed in float, and both channels must be
  // bit-identical.
  StereoWidth mono;
  Spatial_SetParam(&mono, 0);
  const std::vector<float> out = RunEffect(mono, input);
  for (size_t i = 0; i < out.size(); i += 2) {
    ASSERT_FLOAT_EQ(out[i], (input[i] + input[i + 1]) / 2) << "frame " << i / 2;
    ASSERT_EQ(out[i], out[i + 1]) << "frame " << i / 2;
  }
}

TEST(DistortionEffect, AmplifiesOrSquaresThenClips) {
  std::vector<float> input = Noise(200, 1.6f);
  // The first frame holds exact zero on the left and a tiny negative value on the right, probing
  // how mode 1 chooses its sign.
  input[0] = 0.0f;
  input[1] = -0.0001f;
  // Noise of amplitude 1.6 puts many samples beyond 1, so the clip is reached. Mode 7 is expected
  // to act like mode 0, and gain -3 inverts the signal before clipping.
  const std::pair<float, int32_t> cases[] = {{5, 0}, {0.5f, 0}, {2, 7}, {5, 1}, {-3, 0}};
  for (const auto& [gainValue, modeValue] : cases) {
    const float gain = gainValue;  // plain copies: the lambdas below capture them
    const int32_t mode = modeValue;
    Distortion effect;
    ASSERT_EQ(Distortion_SetParam(&effect, gain, mode), 0);
    auto shape = [&](float x) {
      double y;
      // Mode 1 ignores gain: y = sqrt(2 - x²) carrying x's sign, or 1 where x² exceeds 2. x = 0
      // gives sqrt 2, clipped to 0.99, and x = -0.0001 gives about -1.414, clipped to -1.
      if (mode == 1) {
        y = 2.0 - double(x) * x < 0 ? 1.0 : std::sqrt(2.0 - double(x) * x);
        if (x < 0) y = -y;
      } else {
        y = double(x) * gain;
      }
      // The clip is asymmetric: -1 below and 0.99 above.
      return std::min(0.99, std::max(-1.0, y));
    };
    ExpectFrames(input, RunEffect(effect, input),
                 [&](size_t, float l, float r, double* ol, double* orr) {
                   *ol = shape(l);
                   *orr = shape(r);
                 },
                 1e-6, "gain " + std::to_string(gain) + " mode " + std::to_string(mode));
  }
}

TEST(MasterVolumeEffect, ScalesAndKeepsFiftyBlockPeaks) {
  MasterVolume effect;
  // Left and right are scaled by separate volumes and checked with zero tolerance.
  ASSERT_EQ(MasterVolume_SetVol(&effect, 0.5f, 2.0f), 0);
  const std::vector<float> input = Noise(300, 0.4f);
  const std::vector<float> out = RunEffect(effect, input);
  ExpectFrames(input, out,
               [](size_t, float l, float r, double* ol, double* orr) {
                 *ol = l * 0.5;
                 *orr = r * 2.0;
               },
               0, "volumes 0.5 / 2");
  // Three blocks of 100 frames went through: the newest is index 0.
  for (int32_t age = 0; age < 3; ++age) {
    // block = 2 - age maps age 0, the newest block, to frames 200–299 and age 2 to frames 0–99.
    const size_t block = static_cast<size_t>(2 - age);
    for (int32_t channel = 0; channel < 2; ++channel) {
      double peak = 0;
      for (size_t i = block * 100; i < block * 100 + 100; ++i)
        peak = std::max(peak, std::fabs(double(out[2 * i + static_cast<size_t>(channel)])));
      // The level is the block's absolute peak for that channel after scaling, times 32768 and
      // truncated to int32.
      EXPECT_EQ(MasterVolume_GetLevel(&effect, channel, age), int32_t(peak * 32768))
          << "channel " << channel << " age " << age;
      EXPECT_GT(MasterVolume_GetLevel(&effect, channel, age), 0);
    }
  }
  // An age that no processed block has reached yet reports 0.
  EXPECT_EQ(MasterVolume_GetLevel(&effect, 0, 3), 0) << "no fourth block yet";
  // Channels other than 0 and 1, ages beyond the kept range and both int32 extremes all report 0,
  // as does a null effect below.
  for (auto [channel, age] : {std::pair{2, 0}, {-1, 0}, {0, 50}, {0, -1}, {INT32_MIN, INT32_MAX}})
    EXPECT_EQ(MasterVolume_GetLevel(&effect, channel, age), 0) << channel << "/" << age;
  EXPECT_EQ(MasterVolume_GetLevel(nullptr, 0, 0), 0);
  // A volume far beyond full scale reports the largest level rather than overflowing.
  MasterVolume_SetVol(&effect, 1e30f, INFINITY);
  RunEffect(effect, input);
  EXPECT_EQ(MasterVolume_GetLevel(&effect, 0, 0), INT32_MAX);
  EXPECT_EQ(MasterVolume_GetLevel(&effect, 1, 0), INT32_MAX);
}

// The three LFO shapes written out: sine, the sign of the sine, and the triangle as the
// arc sine of the sine.
double Shape(int32_t shape, double phi) {
  // Square wave: 1 where the sine is zero or positive, else -1, so phase 0 counts as positive.
  if (shape == 1) return std::sin(phi) >= 0 ? 1 : -1;
  // asin(sin φ) folds the phase into -π/2..π/2, and 2/π scales that into a triangle from -1 to 1
  // in phase with the sine.
  if (shape == 2) return std::asin(std::sin(phi)) * 2 / std::numbers::pi;
  // Any other shape value, such as 5 in the tremolo cases, falls back to the sine.
  return std::sin(phi);
}

TEST(TremoloEffect, GainFollowsTheShape) {
  const std::vector<float> input = Noise(3000);
  struct Case {
    float depth, rate;
    int32_t shape;
  };
  for (const Case& c : {Case{0.5f, 1, 0}, Case{1, 37, 1}, Case{0.8f, 23, 2}, Case{1, 13, 0},
                        Case{0.3f, 29, 5}}) {
    Tremolo effect;
    ASSERT_EQ(Tremolo_SetParam(&effect, c.depth, c.rate, c.shape), 0);
    ExpectFrames(input, RunEffect(effect, input),
                 [&](size_t i, float l, float r, double* ol, double* orr) {
                   // The LFO phase counts frames from the effect's start at 44.1 kHz and is the
                   // same for both channels.
                   const double phi = 2 * std::numbers::pi * c.rate * double(i) / 44100;
                   // The gain swings between (1 - depth)/2 and (1 + depth)/2. Depth 0.5 gives 0.25
                   // to 0.75, and depth 1 reaches exactly 0 and 1.
                   const double gain = (Shape(c.shape, phi) * c.depth + 1) / 2;
                   *ol = l * gain;
                   *orr = r * gain;
                 },
                 1e-5, "shape " + std::to_string(c.shape));
  }
}

TEST(TremoloEffect, FullDepthSquareSwitchesBetweenOneAndZero) {
  Tremolo effect;
  Tremolo_SetParam(&effect, 1, 37, 1);
  const std::vector<float> input = Noise(3000);
  const std::vector<float> out = RunEffect(effect, input);
  int open = 0, shut = 0;
  // At 37 Hz a period is about 1192 frames, so 3000 frames hold roughly 1788 positive-half frames
  // and 1212 negative ones. Both counts above 1000 show that each state was reached.
  for (size_t i = 0; i < out.size() / 2; ++i) {
    const bool positive = std::sin(2 * std::numbers::pi * 37 * double(i) / 44100) >= 0;
    for (size_t c = 0; c < 2; ++c)
      ASSERT_EQ(out[2 * i + c], positive ? input[2 * i + c] : 0.0f) << "frame " << i;
    (positive ? open : shut)++;
  }
  EXPECT_GT(open, 1000);
  EXPECT_GT(shut, 1000);
}

TEST(AutoPannerEffect, TurnsDownOneSideAtATime) {
  const std::vector<float> input = Noise(3000);
  for (int32_t shape : {0, 1, 2}) {
    AutoPanner effect;
    ASSERT_EQ(Panner_SetParam(&effect, 31, shape), 0);
    ExpectFrames(input, RunEffect(effect, input),
                 [&](size_t i, float l, float r, double* ol, double* orr) {
                   // Only one side is turned down at a time. A positive LFO scales the left by 1 -
                   // lfo and a negative one scales the right by 1 + lfo, so lfo = 1 silences the
                   // left and lfo = -1 silences the right.
                   const double lfo = Shape(shape, 2 * std::numbers::pi * 31 * double(i) / 44100);
                   *ol = lfo >= 0 ? l * (1 - lfo) : l;
                   *orr = lfo < 0 ? r * (1 + lfo) : r;
                 },
                 1e-5, "shape " + std::to_string(shape));
  }
}

TEST(EnvelopeEffect, DefaultShapeOverAPeriod) {
  // Levels of the default envelope (peak 1.5, sustain 0.7, attack 0.05, decay 0.2,
  // release 0.25) at phases of the period, worked out by hand.
  const std::pair<double, double> points[] = {
      {0, 0},      {0.025, 0.75}, {0.05, 1.5},  {0.15, 1.1},    {0.25, 0.7},
      {0.5, 0.7},  {0.75, 0.7},   {0.875, 0.35}, {0.995, 0.014}};
  // With a period of 400 frames, the attack rises from 0 to 1.5 over 20 frames and the decay
  // reaches 0.7 at phase 0.25. Release starts at 1 - 0.25 = 0.75 and falls linearly, so phase
  // 0.875 gives 0.35 and phase 0.995 gives 0.7 × 0.02 = 0.014.
  Envelope effect;
  ASSERT_EQ(ADSR_SetParam(&effect, 1.5f, 0.7f, 0.05f, 0.2f, 0.25f, 400), 0);
  // A constant 0.5 over 800 frames covers two periods, so each output is half the envelope level.
  const std::vector<float> input(2 * 800, 0.5f);
  const std::vector<float> out = RunEffect(effect, input, 128);
  for (const auto& [t, level] : points) {
    for (size_t period = 0; period < 2; ++period) {
      // The same phase is checked in both periods, which shows that the envelope restarts each
      // period. Phase 0.995 rounds to frame 398.
      const size_t frame = period * 400 + static_cast<size_t>(std::lround(t * 400));
      EXPECT_NEAR(out[2 * frame], 0.5 * level, 1e-5) << "phase " << t;
      EXPECT_NEAR(out[2 * frame + 1], 0.5 * level, 1e-5) << "phase " << t;
    }
  }
}

TEST(EnvelopeEffect, PeriodZeroOrBelowIsOff) {
  const std::vector<float> input = Noise(300);
  // A zero, negative or most negative period leaves the block bit-identical.
  for (int32_t period : {0, -5, INT32_MIN}) {
    Envelope effect;
    ADSR_SetParam(&effect, 1.5f, 0.7f, 0.05f, 0.2f, 0.25f, period);
    EXPECT_EQ(RunEffect(effect, input), input) << period;
  }
  Envelope untouched;
  EXPECT_EQ(RunEffect(untouched, input), input) << "off by default";
}

TEST(VarispeedEffect, SetterClampsToFiftyAndTwoHundred) {
  // Asked percentages are stored clamped to 50..200, including the int32 extremes.
  const std::pair<int32_t, int32_t> cases[] = {{30, 50},   {250, 200}, {100, 100},
                                               {73, 73},   {INT32_MIN, 50}, {INT32_MAX, 200}};
  for (const auto& [asked, stored] : cases) {
    Varispeed effect;
    ASSERT_EQ(QuickPitch_SetParam(&effect, asked), 0);
    EXPECT_EQ(effect.Percent(), stored) << asked;
  }
}

TEST(VarispeedEffect, StepsThroughTheBlockByNearestSample) {
  struct Case {
    int32_t percent, in, out;
  };
  // Output length is in × 100 / percent, truncated. 500 frames at 73% give 684 (from 684.9), and 1
  // frame at 200% gives none, so the loop below does not run.
  for (const Case& c : {Case{200, 1000, 500}, Case{50, 100, 200}, Case{150, 300, 200},
                        Case{100, 250, 250}, Case{73, 500, 684}, Case{200, 1, 0}}) {
    Varispeed effect;
    // The sink takes 400 frames, and Request asks upstream for 400 × percent / 100 frames, so 73%
    // asks for 292.
    CaptureSink sink(400);
    effect.Connect(&sink);
    QuickPitch_SetParam(&effect, c.percent);
    EXPECT_EQ(effect.Request(), 400 * c.percent / 100) << c.percent;
    std::vector<float> block = Noise(static_cast<size_t>(c.in));
    const std::vector<float> input = block;
    effect.Process(c.in, block.data());
    ASSERT_EQ(sink.frames().size(), 2u * static_cast<size_t>(c.out)) << c.percent << "%";
    for (int32_t j = 0; j < c.out; ++j) {
      // Frame j of the output shows frame floor(j * in / out) of the input (to within
      // the 14-bit step).
      const int64_t from = (int64_t(j) * (int64_t(c.in) * 16384 / c.out)) / 16384;
      // At 200%, with in 1000 and out 500, the step is 32768, so frame j reads frame 2j. At 73%
      // the step is 11976, which maps j = 683 to frame 499.
      EXPECT_LE(std::abs(double(from) - std::floor(double(j) * c.in / c.out)), 1.0);
      // Samples are copied unchanged rather than interpolated, so the match is exact.
      ASSERT_EQ(sink.frames()[2 * size_t(j)], input[2 * size_t(from)]) << c.percent << "% " << j;
      ASSERT_EQ(sink.frames()[2 * size_t(j) + 1], input[2 * size_t(from) + 1]);
    }
  }
}

TEST(SimpleEffects, WithoutNextTheyLeaveTheBlockAlone) {
  VolumePan volumePan;
  StereoWidth width;
  Distortion distortion;
  MasterVolume master;
  Tremolo tremolo;
  AutoPanner panner;
  Envelope envelope;
  Varispeed varispeed;
  // Several effects get non-neutral settings so that an unchanged block does not come merely from
  // neutral parameters. Distortion, MasterVolume, Tremolo and AutoPanner keep their defaults.
  VolPan_SetParam(&volumePan, 0.5f, 0.5f);
  Spatial_SetParam(&width, 0);
  ADSR_SetParam(&envelope, 1, 1, 0.1f, 0.1f, 0.1f, 100);
  QuickPitch_SetParam(&varispeed, 200);
  for (ProcessingObject* effect : std::initializer_list<ProcessingObject*>{
           &volumePan, &width, &distortion, &master, &tremolo, &panner, &envelope, &varispeed}) {
    std::vector<float> block = Noise(64);
    const std::vector<float> before = block;
    // With nothing connected, Process returns 0, leaves every float as it was, and Request reports
    // 0 frames.
    EXPECT_EQ(effect->Process(64, block.data()), 0);
    EXPECT_EQ(block, before);
    EXPECT_EQ(effect->Request(), 0);
  }
}

TEST(SimpleEffects, SettersRefuseNullAndOtherKinds) {
  Tremolo tremolo;
  VolumePan volumePan;
  // Setters return 8 both for null and for an effect of another type, such as a Tremolo handed to
  // VolPan_SetParam.
  EXPECT_EQ(VolPan_SetParam(nullptr, 1, 0), 8);
  EXPECT_EQ(VolPan_SetParam(&tremolo, 1, 0), 8);
  EXPECT_EQ(Tremolo_SetParam(&volumePan, 1, 1, 0), 8);
  EXPECT_EQ(Spatial_SetParam(nullptr, 1), 8);
  EXPECT_EQ(Distortion_SetParam(nullptr, 1, 0), 8);
  EXPECT_EQ(MasterVolume_SetVol(nullptr, 1, 1), 8);
  EXPECT_EQ(Tremolo_SetParam(nullptr, 1, 1, 0), 8);
  EXPECT_EQ(Panner_SetParam(nullptr, 1, 0), 8);
  EXPECT_EQ(ADSR_SetParam(nullptr, 1, 1, 1, 1, 1, 1), 8);
  EXPECT_EQ(QuickPitch_SetParam(nullptr, 100), 8);
}

}  // namespace
}  // namespace velmora::fxrack

// Effect objects checked against independent computations of their formulas, rendered
// through the stream writer from generated files.
#include <cmath>
#include <complex>
#include <numbers>

#include <testsupport/signals.h>

#include "render_helpers.h"

using namespace sonabus_test;
using testsupport::Noise;
using testsupport::Tone;

namespace {

constexpr double kPi = std::numbers::pi;

// Interleaves (left, right) pairs into one sample vector: {{1, 2}, {3, 4}} gives 1, 2, 3, 4.
std::vector<int16_t> Frames(std::initializer_list<std::pair<int16_t, int16_t>> frames) {
  std::vector<int16_t> out;
  for (auto [l, r] : frames) {
    out.push_back(l);
    out.push_back(r);
  }
  return out;
}

// Counts every sample further than tolerance from the expected one but reports only the first five
// by position, so a badly wrong render gives five lines plus the total.
void ExpectSamples(const std::vector<int16_t>& got, const std::vector<int16_t>& want,
                   int tolerance, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what << ": sample count";
  size_t bad = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    // The difference is taken in int after promotion, so 32767 against -32768 gives 65535 rather
    // than wrapping; bad++ runs only for samples out of tolerance because of the short-circuit.
    if (std::abs(got[i] - want[i]) > tolerance && bad++ < 5)
      ADD_FAILURE() << what << ": sample " << i << " is " << got[i] << ", expected " << want[i];
  }
  EXPECT_EQ(bad, 0u) << what << ": samples off by more than " << tolerance;
}

}  // namespace

class EffectTest : public ChainTest {};

TEST_F(EffectTest, VolumeScalesWithFloatFactorAndWrapsInsteadOfClamping) {
  // Gain is in thousandths: 2000 doubles, so 20000 becomes 40000 and wraps to 40000 - 65536 =
  // -25536; 3000 turns 12000 into 36000, which wraps to -29536; 16000 × 2.047 is exactly 32752 in
  // real numbers, a hair less in float, so 32751. Halving 1001 and -1001 gives 500 and -500:
  // fractions are cut toward zero.
  struct Case {
    int32_t gain;
    int16_t in, expected;
  } cases[] = {
      {2000, 20000, -25536},  // 40000 wraps
      {2047, 16000, 32751},   // 2.047f is just below 2.047
      {500, 1001, 500},       {500, -1001, -500}, {1000, -32768, -32768},
      {-1000, 1234, -1234},   {0, 30000, 0},      {3000, 12000, -29536},
  };
  for (const Case& c : cases) {
    // One frame with the same value on both channels, so both output samples must match.
    SonabusHandle src = Source(Frames({{c.in, c.in}}));
    SonabusHandle vol = Own(Volume_Create(), Volume_Destroy);
    ASSERT_EQ(Volume_Connect(vol, src), 1);
    ASSERT_EQ(Volume_SetVol(vol, c.gain), 1);
    const auto out = Render(vol);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], c.expected) << "gain " << c.gain << " on " << c.in;
    EXPECT_EQ(out[1], c.expected) << "gain " << c.gain << " on " << c.in;
  }
}

TEST_F(EffectTest, PannerAttenuatesOnlyTheOppositeChannel) {
  const auto input = Noise(7, 2, 3000, 0.8);
  // Pan is in thousandths: a positive value cuts the left channel by pan/1000 (500 halves it), a
  // negative one cuts the right (-250 leaves 0.75), and anything beyond ±1000 silences the
  // opposite side fully.
  struct Case {
    int32_t pan;
    double left, right;
  } cases[] = {{0, 1, 1}, {500, 0.5, 1}, {-1000, 1, 0}, {-250, 1, 0.75}, {1500, 0, 1}, {-4000, 1, 0}};
  for (const Case& c : cases) {
    SonabusHandle pan = Own(Panner_Create(), Panner_Destroy);
    ASSERT_EQ(Panner_Connect(pan, Source(input)), 1);
    ASSERT_EQ(Panner_SetPan(pan, c.pan), 1);
    std::vector<int16_t> want(input.size());
    for (size_t i = 0; i < input.size(); i += 2) {
      // The cast truncates toward zero; the comparison allows no difference, so the effect must
      // round the same way.
      want[i] = static_cast<int16_t>(input[i] * c.left);
      want[i + 1] = static_cast<int16_t>(input[i + 1] * c.right);
    }
    ExpectSamples(Render(pan), want, 0, "pan " + std::to_string(c.pan));
  }
}

// The block gain ramp of Compander and Limiter, block by block as the writer pulls them.
std::vector<int16_t> ExpectedRamp(const std::vector<int16_t>& in, float threshold,
                                  float (*target)(float peak, float t, float ratio), float ratio) {
  // Blocks that stay under the threshold keep the copied input unchanged.
  std::vector<int16_t> out = in;
  // 2048 interleaved samples are 1024 stereo frames per block.
  const size_t blockSamples = 2048;
  float previous = 0, current = 0;
  for (size_t start = 0; start < in.size(); start += blockSamples) {
    const size_t n = std::min(blockSamples, in.size() - start);
    float peak = 0;
    // Takes the largest signed value, not the magnitude: negative samples never raise the peak,
    // and a block with no positive sample has peak 0.
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, in[start + i] / 32768.0f);
    // The first block has no predecessor, so it uses its own peak and its ramp is flat; later
    // blocks start from the previous block's peak.
    previous = start == 0 ? peak : current;
    current = peak;
    // A block ramps if either end is above the threshold, so the first quiet block after a loud
    // one still ramps its gain back toward 1.
    if (previous <= threshold && current <= threshold) continue;
    const float from = target(previous, threshold, ratio), to = target(current, threshold, ratio);
    float gain = from;
    // Gain steps once per frame but by (to - from) / n with n counting samples, so it covers only
    // about half the distance: with n = 2048 the last frame gets from + 1023 × (to - from) / 2048.
    for (size_t i = 0; i + 1 < n; i += 2) {
      out[start + i] = Wrap16(in[start + i] * gain);
      out[start + i + 1] = Wrap16(in[start + i + 1] * gain);
      gain += (to - from) / static_cast<float>(n);
    }
  }
  return out;
}

float CompanderTarget(float p, float t, float ratio) { return p > t ? ((p - t) / ratio + t) / p : 1; }
// Gain that moves the peak exactly onto the threshold: p 0.99 with t 0.5 gives about 0.505.
float LimiterTarget(float p, float t, float) { return p > t ? t / p : 1; }

TEST_F(EffectTest, CompanderLeavesQuietBlocksAndRampsLoudOnes) {
  // Quiet first, then loud: exercises "untouched below threshold" and the ramp.
  auto input = Tone(440, 44100, 2, 4096, 0.5);
  // Frames are the fourth argument: the quiet part holds 4096 frames, so four whole blocks, all
  // under the default threshold 0.7.
  const auto loud = Tone(440, 44100, 2, 6000, 0.95);
  input.insert(input.end(), loud.begin(), loud.end());
  const auto quiet = Tone(300, 44100, 2, 3000, 0.3);
  input.insert(input.end(), quiet.begin(), quiet.end());

  SonabusHandle defaults = Own(Compander_Create(), Compander_Destroy);
  ASSERT_EQ(Compander_Connect(defaults, Source(input)), 1);
  const auto out = Render(defaults);
  // The first 8192 samples are the four quiet blocks, which must come out bit for bit.
  ExpectSamples(std::vector<int16_t>(out.begin(), out.begin() + 8192),
                std::vector<int16_t>(input.begin(), input.begin() + 8192), 0,
                "below the threshold");
  ExpectSamples(out, ExpectedRamp(input, 0.7f, CompanderTarget, 1.5f), 1, "compander defaults");

  SonabusHandle strong = Own(Compander_Create(), Compander_Destroy);
  ASSERT_EQ(Compander_Connect(strong, Source(input)), 1);
  // Parameters are thousandths, giving threshold 0.4 and ratio 4; now the quiet 0.5 part also
  // exceeds the threshold, so every block ramps.
  ASSERT_EQ(Compander_SetParam(strong, 400, 4000), 1);
  ExpectSamples(Render(strong), ExpectedRamp(input, 0.4f, CompanderTarget, 4.0f), 1,
                "compander 400/4000");
}

TEST_F(EffectTest, LimiterPullsPeaksTowardsTheThreshold) {
  auto input = Noise(3, 2, 20000, 0.99);
  SonabusHandle lim = Own(Limiter_Create(), Limiter_Destroy);
  ASSERT_EQ(Limiter_Connect(lim, Source(input)), 1);
  ASSERT_EQ(Limiter_SetParam(lim, 500), 1);
  // LimiterTarget ignores the ratio, so 0 is passed; 500 means threshold 0.5.
  ExpectSamples(Render(lim), ExpectedRamp(input, 0.5f, LimiterTarget, 0), 1, "limiter 500");
}

// Independent band design and filtering in double precision.
struct ReferenceBand {
  // The 65 taps hold the sum of every added band, so bands combine linearly.
  std::vector<double> taps = std::vector<double>(65, 0.0);
  void Add(double low, double high, double gainPercent) {
    // Centre is rounded down, shifting both edges for odd widths: 31 to 62 gives width 31, centre
    // 46, edges 30.5 and 61.5.
    const double bw = high - low, centre = low + std::floor(bw / 2);
    // Dividing by 22050 and halving gives cycles per sample at 44100 Hz: 1000 Hz becomes about
    // 0.0227.
    const double f1 = (centre - bw / 2) / 22050 * 0.5, f2 = (centre + bw / 2) / 22050 * 0.5;
    std::vector<double> h(65);
    std::complex<double> sum;
    for (int k = -32; k <= 32; ++k) {
      // Ideal band-pass response as a difference of two sines written as a product; k = 0 takes
      // its limit 2 (f2 - f1).
      double v = k == 0 ? 2 * (f2 - f1)
                        : 2 * std::cos(kPi * k * (f1 + f2)) * std::sin(kPi * k * (f2 - f1)) / (kPi * k);
      // Hamming window across the 65 taps.
      v *= 0.54 - 0.46 * std::cos(2 * kPi * (k + 32) / 64);
      h[k + 32] = v;
      // Accumulates the band's frequency response at its centre (f1 + f2) / 2; dividing by its
      // magnitude makes the centre gain exactly gainPercent / 100.
      sum += v * std::exp(std::complex<double>(0, -kPi * (f1 + f2) * k));
    }
    for (int n = 0; n < 65; ++n) taps[n] += gainPercent / 100 * h[n] / std::abs(sum);
  }
  // Filters each channel on its own interleaved samples and adds the direct path scaled by direct.
  std::vector<int16_t> Filter(const std::vector<int16_t>& in, double direct) const {
    std::vector<int16_t> out(in.size());
    for (size_t ch = 0; ch < 2; ++ch)
      for (size_t i = ch; i < in.size(); i += 2) {
        double y = in[i] * direct;
        // The limit k × 2 <= i - ch stops at the channel's first frame, so the history before the
        // render counts as silence.
        for (size_t k = 0; k < 65 && k * 2 <= i - ch; ++k) y += taps[k] * in[i - 2 * k];
        out[i] = Clamp16(y);
      }
    return out;
  }
};

TEST_F(EffectTest, EqualizerMatchesTheBandDesignAndKeepsTheHalfLevelDirectPath) {
  const auto input = Noise(11, 2, 5000, 0.45);

  SonabusHandle fresh = Own(Equalizer_Create(), Equalizer_Destroy);
  ASSERT_EQ(Equalizer_Connect(fresh, Source(input)), 1);
  const auto silent = Render(fresh);
  ASSERT_EQ(silent.size(), input.size());
  // A new equalizer delivers silence, though after Equalizer_Clear it delivers the half-level
  // input: the two empty states differ.
  EXPECT_EQ(testsupport::PeakAbs(silent), 0) << "a new equalizer passes nothing";

  struct Band {
    int low, high, gain;
  };
  // Gains are percent; -50 subtracts that band at half level.
  const std::vector<std::vector<Band>> settings = {
      {{100, 1000, 100}},
      {{20, 200, 150}, {2000, 6000, -50}},
      {{31, 62, 80}, {62, 125, 90}, {250, 500, 110}, {8000, 16000, 60}},
  };
  for (const auto& bands : settings) {
    SonabusHandle eq = Own(Equalizer_Create(), Equalizer_Destroy);
    ASSERT_EQ(Equalizer_Connect(eq, Source(input)), 1);
    ReferenceBand ref;
    for (const Band& b : bands) {
      ASSERT_EQ(Equalizer_Add(eq, b.low, b.high, b.gain), 1);
      ref.Add(b.low, b.high, b.gain);
    }
    const auto out = Render(eq);
    // Tolerance 2 covers float against double arithmetic.
    ExpectSamples(out, ref.Filter(input, 0.5), 2, std::to_string(bands.size()) + " band(s)");
    // An identical second render shows the filter history restarts from zero each time.
    EXPECT_EQ(Render(eq), out) << "a second render starts with an empty history";

    ASSERT_EQ(Equalizer_Clear(eq), 1);
    std::vector<int16_t> half(input.size());
    // Expected cleared output: the input times 0.5, cut toward zero, with no band left.
    for (size_t i = 0; i < input.size(); ++i) half[i] = static_cast<int16_t>(input[i] * 0.5);
    ExpectSamples(Render(eq), half, 0, "cleared equalizer");
  }
}

TEST_F(EffectTest, EqualizerBandPassesItsCentreAndRejectsFarFrequencies) {
  SonabusHandle eq = Own(Equalizer_Create(), Equalizer_Destroy);
  // The left channel carries 1000 Hz and the right 10 kHz, matching the channels measured below.
  const auto tones = testsupport::StereoTones(1000, 10000, 44100, 20000, 0.4);
  ASSERT_EQ(Equalizer_Connect(eq, Source(tones)), 1);
  ASSERT_EQ(Equalizer_Add(eq, 500, 1500, 100), 1);
  const auto out = Render(eq);
  // 1000 Hz: the band (gain 1, linear phase, 32 samples late) plus the direct path (0.5);
  // 10 kHz: the direct path only.
  const double w = 2 * kPi * 1000 / 44100;
  // At 1000 Hz, w ≈ 0.1425 and 32w ≈ 4.559 rad, so |0.5 + e^(-i 4.559)| ≈ |0.347 + 0.988i| ≈
  // 1.048, about 0.419 expected amplitude.
  const double centreGain = std::abs(0.5 + std::polar(1.0, -32 * w));
  EXPECT_NEAR(testsupport::ToneAmplitude(out, 2, 0, 44100, 1000), 0.4 * centreGain, 0.02);
  // 10 kHz lies far outside 500–1500 Hz, so only the 0.5 direct path remains: 0.2.
  EXPECT_NEAR(testsupport::ToneAmplitude(out, 2, 1, 44100, 10000), 0.4 * 0.5, 0.02);
}

TEST_F(EffectTest, MixerSumsItemsWithVolumeAndPanAndIgnoresPositionsBeyondCount) {
  const auto a = Noise(1, 2, 3000, 0.6), b = Tone(500, 44100, 2, 2000, 0.7);
  SonabusHandle mix = Own(Mixer_Create(), Mixer_Destroy);
  ASSERT_EQ(Mixer_AddItem(mix, Source(a)), 1);
  ASSERT_EQ(Mixer_AddItem(mix, Source(b)), 1);
  // A null item is refused with 0.
  EXPECT_EQ(Mixer_AddItem(mix, nullptr), 0);
  // Position is 1-based, volume and pan in thousandths, with the Panner's rule: pan 300 cuts the
  // left to 0.7, pan -600 the right to 0.4.
  ASSERT_EQ(Mixer_SetParam(mix, 1, 800, 300), 1);
  ASSERT_EQ(Mixer_SetParam(mix, 2, 1200, -600), 1);
  EXPECT_EQ(Mixer_SetParam(mix, 3, 0, 1000), 1) << "position beyond the count still returns 1";

  auto expected = [&](bool withFirst, bool withSecond) {
    std::vector<int16_t> out(a.size());
    for (size_t i = 0; i < out.size(); i += 2) {
      double l = 0, r = 0;
      // Each gain is pan gain times volume, then applied to the sample.
      if (withFirst) {
        // A left sample of 1000 from the first item becomes 1000 × 0.7 × 0.8 = 560.
        l += a[i] * ((1 - 300 / 1000.0) * (800 / 1000.0));
        r += a[i + 1] * (1 * (800 / 1000.0));
      }
      // The second item has 2000 frames against 3000, so beyond its end only the first item
      // sounds; the sum is clamped, not wrapped.
      if (withSecond && i < b.size()) {
        l += b[i] * (1 * (1200 / 1000.0));
        r += b[i + 1] * ((1 + -600 / 1000.0) * (1200 / 1000.0));
      }
      out[i] = Clamp16(l);
      out[i + 1] = Clamp16(r);
    }
    return out;
  };
  ExpectSamples(Render(mix), expected(true, true), 0, "two items");
  ASSERT_EQ(Mixer_RemoveItem(mix, 1), 1);
  // Removing position 5, beyond the count, also returns 1.
  ASSERT_EQ(Mixer_RemoveItem(mix, 5), 1);
  auto second = expected(false, true);
  // With only the shorter item left, the mixer's output ends where that item ends.
  second.resize(b.size());
  ExpectSamples(Render(mix), second, 0, "after removing the first item");
  ASSERT_EQ(Mixer_Clear(mix), 1);
  EXPECT_TRUE(Render(mix).empty()) << "an empty mixer delivers nothing";
  SonabusHandle one = Source(a);
  // The same source handle is accepted repeatedly; the limit counts entries, not distinct sources.
  for (int i = 0; i < 128; ++i) ASSERT_EQ(Mixer_AddItem(mix, one), 1) << "item " << i + 1;
  EXPECT_EQ(Mixer_AddItem(mix, one), 0) << "a mixer holds 128 items";
}

// Per-frame model of the stereo delay: s holds what the ring stores for each frame.
std::vector<int16_t> ExpectedDelay(const std::vector<int16_t>& in, size_t frames, int lagL,
                                   int lagR, double dry, double tap, double fb) {
  const size_t inFrames = in.size() / 2;
  // Storage covers the longer of output and input so every index m below inFrames fits.
  std::vector<int16_t> out(frames * 2), stored(std::max(frames, inFrames) * 2, 0);
  for (size_t n = 0; n < frames; ++n) {
    for (int ch = 0; ch < 2; ++ch) {
      const int lag = ch == 0 ? lagL : lagR;
      // After the input ends x is 0, so the tail carries only echoes.
      const double x = n < inFrames ? in[2 * n + ch] : 0;
      const long m = static_cast<long>(n) - lag;
      // The tap reads what was stored lag frames earlier, and 0 before the first frame or past the
      // stored input.
      const double t = m >= 0 && static_cast<size_t>(m) < inFrames ? stored[2 * m + ch] : 0;
      const double o = dry * 0.01 * x + tap * 0.01 * t;
      // Feedback percent is halved along with the input: x 1000, tap 400, fb 70 gives 500 + 140 =
      // 640.
      double f = x * 0.5 + fb * 0.005 * t;
      // When the output itself overflows, full scale in that direction is stored instead of the
      // feedback mix.
      if (o > 32767) f = 32767;
      if (o < -32768) f = -32768;
      // Feedback values of magnitude 5 or less store the raw input instead: x 8 with tap 0 gives f
      // 4, yet 8 is stored.
      if (n < inFrames) stored[2 * n + ch] = std::abs(f) > 5 ? static_cast<int16_t>(f) : static_cast<int16_t>(x);
      out[2 * n + ch] = Clamp16(o);
    }
  }
  return out;
}

TEST_F(EffectTest, DelayEchoesWithFeedbackAndLetsTheTailSound) {
  struct Case {
    size_t frames;  // not whole numbers of 1024-frame blocks
    int leftMs, rightMs, fbL, fbR, tapL, tapR, dryL, dryR;
  } cases[] = {{20000, 300, 200, 70, 70, 90, 90, 100, 100},
               {20000, 50, 120, 30, 90, 60, 100, 80, 50},
               // Ends after the write position has wrapped past the ring's end while the
               // right tap has not: the tail must sound all the same.
               {30000, 300, 200, 70, 70, 90, 90, 100, 100}};
  for (const Case& c : cases) {
    const size_t inFrames = c.frames;
    const auto input = Noise(5, 2, inFrames, 0.9);
    SonabusHandle delay = Own(Delay_Create(), Delay_Destroy);
    ASSERT_EQ(Delay_Connect(delay, Source(input)), 1);
    if (c.leftMs != 300) {  // the others are the defaults
      ASSERT_EQ(Delay_SetParam(delay, c.leftMs, c.rightMs, c.fbL, c.fbR, c.tapL, c.tapR, c.dryL,
                               c.dryR), 1);
    }
    const auto out = Render(delay);
    // 176.4 is 44100 × 4 / 1000, so dividing by 4 gives frames: 300 ms gives 13230 frames, 200 ms
    // gives 8820.
    const int lagL = static_cast<int>(c.leftMs * 176.4) / 4, lagR = static_cast<int>(c.rightMs * 176.4) / 4;
    const size_t frames = out.size() / 2;
    // With the defaults: 20000 + 8820 = 28820 frames of output.
    EXPECT_EQ(frames, inFrames + std::min(lagL, lagR)) << "the echo tail sounds until the shorter delay has passed";
    // Both channels use one feedback rule; compare while the taps read stored input.
    const size_t compared = std::min<size_t>(frames, inFrames + std::min(lagL, lagR));
    // The model runs once per channel's parameter set; the right samples are then taken from the
    // second run.
    auto want = ExpectedDelay(input, compared, lagL, lagR, c.dryL, c.tapL, c.fbL);
    auto wantR = ExpectedDelay(input, compared, lagL, lagR, c.dryR, c.tapR, c.fbR);
    for (size_t i = 1; i < want.size(); i += 2) want[i] = wantR[i];
    ExpectSamples(std::vector<int16_t>(out.begin(), out.begin() + compared * 2), want, 0,
                  "delay " + std::to_string(c.leftMs) + "/" + std::to_string(c.rightMs));
  }
}

TEST_F(EffectTest, FlangerPassesInputWithDryOnlyAndDelaysHalvedInputWithWetOnly) {
  const auto input = Noise(9, 2, 7000, 0.7);
  SonabusHandle dryOnly = Own(Flanger_Create(), Flanger_Destroy);
  ASSERT_EQ(Flanger_Connect(dryOnly, Source(input)), 1);
  ASSERT_EQ(Flanger_SetParam(dryOnly, 30, 2, 5, 100, 0, 0), 1);
  // Dry 100 with wet 0 must reproduce the input exactly.
  ExpectSamples(Render(dryOnly), input, 0, "dry 100, wet 0");

  // No sweep: the tap trails by 30 tenths of a ms (133 frames) and reads the stored
  // input, which the feedback step has halved.
  SonabusHandle wetOnly = Own(Flanger_Create(), Flanger_Destroy);
  ASSERT_EQ(Flanger_Connect(wetOnly, Source(input)), 1);
  ASSERT_EQ(Flanger_SetParam(wetOnly, 30, 2, 0, 0, 100, 0), 1);
  std::vector<int16_t> want(input.size(), 0);
  // 266 samples are the 133 frames of lag; the first 133 frames stay silent.
  for (size_t i = 133 * 2; i < input.size(); ++i) want[i] = static_cast<int16_t>(input[i - 266] * 0.5);
  ExpectSamples(Render(wetOnly), want, 0, "wet 100, no sweep");
}

// Independent model of the hall in double precision.
std::vector<int16_t> ExpectedHall(const std::vector<int16_t>& in, double level1, double level2,
                                  double room, double damping) {
  // The first four times feed parallel comb cells, the last two a chain of two all-pass cells.
  const double times[6] = {0.0297, 0.0371, 0.0411, 0.0437, 0.005, 0.0017};
  const double lp[7] = {-0.01438366, 0.03469562, 0.26539910, 0.42857784, 0.26539910, 0.03469562, -0.01438366};
  std::vector<int16_t> out(in.size());
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<std::vector<double>> cells(6);
    int index[6];
    double gain[6];
    for (int i = 0; i < 6; ++i) {
      // Cell length is time × 44100 - 2.5, cut down: 0.0297 gives 1307.
      cells[i].assign(static_cast<int>(times[i] * 44100 - 2.5), 0);
      // Positions start and wrap back to 3, so a cell of 1307 entries delays by 1304 samples.
      index[i] = 3;
      // Each comb loses a factor of 1000 over room seconds: room 1.0 with 0.0297 s gives
      // 0.001^0.0297 ≈ 0.814; the all-pass cells use fixed decay times.
      gain[i] = std::pow(0.001, times[i] / (i < 4 ? room : (i == 4 ? 0.096835 : 0.032924)));
    }
    double hist[7] = {};
    for (size_t n = ch; n < in.size(); n += 2) {
      const double x = in[n];
      for (int k = 6; k > 0; --k) hist[k] = hist[k - 1];
      // The input enters a 7-tap low-pass at 0.8 level.
      hist[0] = x * 0.8;
      double e = 0;
      for (int k = 0; k < 7; ++k) e += lp[k] * hist[k];
      // Damping blends raw and low-passed input; the result is cut toward zero as if stored as an
      // integer.
      const double u = std::trunc((1 - damping) * x + damping * e);
      double s = 0, input = 0, y = 0;
      for (int i = 0; i < 6; ++i) {
        const double a = cells[i][index[i]];
        if (i < 4) {
          cells[i][index[i]] = gain[i] * a + u;
          s += a;
        } else {
          // The first all-pass takes the comb sum, the second a quarter of the first all-pass's
          // output.
          input = i == 4 ? s : 0.25 * y;
          const double w = input + gain[i] * a;
          cells[i][index[i]] = w;
          y = a - gain[i] * w;
        }
        if (++index[i] >= static_cast<int>(cells[i].size())) index[i] = 3;
      }
      // Dry part is level1 percent of the input, wet part level2 percent of the last all-pass
      // output times 1.25.
      out[n] = Clamp16(level1 / 100 * x + level2 / 100 * 1.25 * y);
    }
  }
  return out;
}

TEST_F(EffectTest, HallMatchesTheReverberatorModelAndPassesDrySignal) {
  auto input = Noise(4, 2, 3000, 0.5);
  input.resize(input.size() + 2 * 8000, 0);  // room for the reverberation to ring
  SonabusHandle dry = Own(Hall_Create(), Hall_Destroy);
  ASSERT_EQ(Hall_Connect(dry, Source(input)), 1);
  // With level 2 at 0 the hall must pass the input exactly.
  ASSERT_EQ(Hall_SetParam(dry, 100, 0, 1000), 1);
  ExpectSamples(Render(dry), input, 0, "level 1 = 100, level 2 = 0");

  struct Case {
    int level1, level2, room, damping;
  } cases[] = {{0, 100, 1000, 0}, {70, 60, 2500, 400}, {100, 100, 500, 1000}};
  for (const Case& c : cases) {
    SonabusHandle hall = Own(Hall_Create(), Hall_Destroy);
    ASSERT_EQ(Hall_Connect(hall, Source(input)), 1);
    ASSERT_EQ(Hall_SetParam(hall, c.level1, c.level2, c.room), 1);
    ASSERT_EQ(Hall_SetHiDamp(hall, c.damping), 1);
    // Room and damping are thousandths: 2500 means 2.5 s, 400 means 0.4.
    ExpectSamples(Render(hall), ExpectedHall(input, c.level1, c.level2, c.room / 1000.0, c.damping / 1000.0),
                  2, "hall room " + std::to_string(c.room));
  }
}

TEST_F(EffectTest, TwoHallsSoundingTogetherEachKeepTheirOwnReverberation) {
  auto a = Noise(31, 2, 2000, 0.4), b = Tone(700, 44100, 2, 2000, 0.4);
  a.resize(2 * 6000, 0);
  b.resize(2 * 6000, 0);
  SonabusHandle first = Own(Hall_Create(), Hall_Destroy);
  SonabusHandle second = Own(Hall_Create(), Hall_Destroy);
  ASSERT_EQ(Hall_Connect(first, Source(a)), 1);
  ASSERT_EQ(Hall_Connect(second, Source(b)), 1);
  ASSERT_EQ(Hall_SetParam(first, 0, 100, 1500), 1);
  ASSERT_EQ(Hall_SetParam(second, 0, 100, 700), 1);
  ASSERT_EQ(Hall_SetHiDamp(first, 0), 1);
  ASSERT_EQ(Hall_SetHiDamp(second, 0), 1);
  SonabusHandle mix = Own(Mixer_Create(), Mixer_Destroy);
  ASSERT_EQ(Mixer_AddItem(mix, first), 1);
  ASSERT_EQ(Mixer_AddItem(mix, second), 1);
  const auto wantA = ExpectedHall(a, 0, 100, 1.5, 0), wantB = ExpectedHall(b, 0, 100, 0.7, 0);
  std::vector<int16_t> want(a.size());
  // Each hall is modelled on its own and the two results are summed, so any reverberation state
  // shared between the instances would show here.
  for (size_t i = 0; i < want.size(); ++i) want[i] = Clamp16(double(wantA[i]) + wantB[i]);
  ExpectSamples(Render(mix), want, 4, "two halls pulled block by block in turn");
}

TEST_F(EffectTest, EnvelopeInterpolatesBetweenBreakpointsAtTwoCountsPerFrame) {
  // A constant 20000 on both channels makes every output sample 20000 times the envelope level.
  std::vector<int16_t> input(2 * 2001, 20000);
  SonabusHandle env = Own(Envelope_Create(), Envelope_Destroy);
  ASSERT_EQ(Envelope_Connect(env, Source(input)), 1);
  // Index, counter position and level in thousandths: 1000 down to 0 at count 2000, then up to
  // 1500 at count 4000.
  ASSERT_EQ(Envelope_SetParam(env, 0, 0, 1000), 1);
  ASSERT_EQ(Envelope_SetParam(env, 1, 2000, 0), 1);
  ASSERT_EQ(Envelope_SetParam(env, 2, 4000, 1500), 1);
  EXPECT_EQ(Envelope_SetParam(env, 50, 0, 0), 0) << "index beyond the 50 breakpoints";
  const auto out = Render(env);
  ASSERT_EQ(out.size(), input.size());
  EXPECT_EQ(out[2 * 500], 10000) << "counter 1000 is frame 500: halved";
  // Holds the float value of 0.001 widened to double, so the expected products round like a factor
  // built from 0.001f.
  const double milli = 0.001f;
  for (size_t f = 0; f <= 2000; ++f) {
    const double t = 2.0 * f;
    double level;
    if (t <= 2000) level = 1000 + t / 2000 * -1000;
    else level = 0 + (t - 2000) / 2000 * 1500;
    // The segment advances after the frame that reaches its end.
    if (f == 1000) level = 0;
    // Frame 2000 sits at count 4000, level 1500: 20000 × 1.5 = 30000.
    const int16_t want = Wrap16(20000 * (level * milli));
    ASSERT_EQ(out[2 * f], want) << "frame " << f;
    ASSERT_EQ(out[2 * f + 1], want) << "frame " << f;
  }
}

TEST_F(EffectTest, ResonatorFollowsTheTwoPoleRecursion) {
  const auto input = Noise(21, 2, 6000, 0.8);
  struct Case {
    int centre, bandwidth;
  } cases[] = {{440, 100}, {3000, 20}, {100, 1000}};
  for (const Case& c : cases) {
    SonabusHandle res = Own(Resonator_Create(), Resonator_Destroy);
    ASSERT_EQ(Resonator_Connect(res, Source(input)), 1);
    ASSERT_EQ(Resonator_SetParam(res, c.centre, c.bandwidth), 1);
    // Pole radius from the bandwidth: 100 Hz gives exp(-2π × 100 / 44100) ≈ 0.986.
    const float r = static_cast<float>(std::exp(-2 * kPi * c.bandwidth / 44100));
    const float cs = static_cast<float>(std::cos(2 * kPi * c.centre / 44100));
    const float a1 = -4 * r / (1 + r) * cs;
    // Coefficients are computed in float to match the effect, then used in double.
    const float g = (1 - r) * std::sqrt(1 - a1 * a1 / (4 * r));
    std::vector<int16_t> want(input.size());
    for (int ch = 0; ch < 2; ++ch) {
      double y1 = 0, y2 = 0;
      for (size_t i = ch; i < input.size(); i += 2) {
        // The second feedback term uses r itself, not r squared; input is scaled by 1/32768,
        // output by 32767.
        const double y = input[i] / 32768.0 * g - a1 * y1 - r * y2;
        y2 = y1;
        y1 = y;
        want[i] = Wrap16(y * 32767);
      }
    }
    ExpectSamples(Render(res), want, 1, "resonator " + std::to_string(c.centre));
  }
}

TEST_F(EffectTest, ResonatorBypassAndHallDampingShareOneExport) {
  const auto input = Noise(2, 2, 2000, 0.5);
  SonabusHandle res = Own(Resonator_Create(), Resonator_Destroy);
  ASSERT_EQ(Resonator_Connect(res, Source(input)), 1);
  // Bypassing through Hall_SetHiDamp must pass the input unchanged.
  ASSERT_EQ(Hall_SetHiDamp(res, 1), 1) << "Hall_SetHiDamp on a Resonator sets its bypass";
  ExpectSamples(Render(res), input, 0, "bypassed resonator");
  ASSERT_EQ(Resonator_Bypass(res, 0), 1);
  // Turning the bypass off with Resonator_Bypass makes the output differ again.
  EXPECT_NE(Render(res), input);
}

TEST_F(EffectTest, TremoloGainFollowsItsWaveforms) {
  std::vector<int16_t> input(2 * 9000);
  // Constant 30000 on the left and -24000 on the right, so each output sample is the gain times
  // that value.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int16_t>(i % 2 ? -24000 : 30000);
  auto gain = [](int w, int d, int r, size_t p) {
    // Rate is in tenths of Hz (50 means 5 Hz); depth 100 swings the gain ±0.5 around 0.5, between
    // 0 and 1.
    const double x = p * double(r) * 2 * kPi / 441000, dd = d * 0.005;
    if (w == 0) return std::sin(x) * dd + 0.5;
    if (w == 1) return std::sin(x) >= 0 ? 0.5 + dd : 0.5 - dd;
    // A waveform number other than 0, 1 or 2 gives gain 0: the fourth case silences its left
    // channel.
    if (w != 2) return 0.0;
    double v = std::fmod(x, 2 * kPi);
    // Triangle: rising from 0.5 in the first quarter, falling through the middle half, rising
    // again in the last quarter.
    if (v <= kPi / 2) return v * (2 / kPi) * dd + 0.5;
    if (v > 3 * kPi / 2) return ((v - 3 * kPi / 2) * (2 / kPi) - 1) * dd + 0.5;
    return (1 - (v - kPi / 2) * (2 / kPi)) * dd + 0.5;
  };
  struct Case {
    int wl, wr, dl, dr, rl, rr;
  } cases[] = {{1, 0, 100, 100, 50, 50}, {2, 2, 80, 40, 100, 33}, {0, 1, 60, 100, 7, 200}, {3, 0, 50, 0, 10, 10}};
  for (const Case& c : cases) {
    SonabusHandle trem = Own(Tremolo_Create(), Tremolo_Destroy);
    ASSERT_EQ(Tremolo_Connect(trem, Source(input)), 1);
    ASSERT_EQ(Tremolo_SetParam(trem, c.wl, c.wr, c.dl, c.dr, c.rl, c.rr), 1);
    std::vector<int16_t> want(input.size());
    for (size_t f = 0; f < input.size() / 2; ++f) {
      want[2 * f] = Wrap16(input[2 * f] * gain(c.wl, c.dl, c.rl, f % 44100));
      want[2 * f + 1] = Wrap16(input[2 * f + 1] * gain(c.wr, c.dr, c.rr, f % 44100));
    }
    const auto out = Render(trem);
    ExpectSamples(out, want, 0, "tremolo waveforms " + std::to_string(c.wl) + "/" + std::to_string(c.wr));
    if (c.wl == 1 && c.dl == 100) {
      // Square at phase 0: sin 0 is not negative, so gain 1 and 30000 comes through whole.
      EXPECT_EQ(out[0], 30000) << "square: first frame at full level";
    }
    if (c.wr == 0 && c.dr == 100) {
      // Sine at phase 0 gives gain 0.5: -24000 becomes -12000.
      EXPECT_EQ(out[1], -12000) << "sine: first frame halved";
    }
  }
}

TEST_F(EffectTest, TrackPlacesAnEntryBetweenItsFramesAndRewindsItOnEntry) {
  std::vector<int16_t> ramp(2 * 5000);
  // Sample i holds i + 1, so every output sample shows which source sample it came from.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
  SonabusHandle src = Source(ramp);
  WaveFile_SetParam(src, 0, 5000, 0);
  SonabusHandle track = Own(Track_Create(), Track_Destroy);
  // Entries are refused before Track_Init.
  EXPECT_EQ(Track_ModifyEntry(track, 0, src, 1000, 3000), 0) << "before Track_Init";
  ASSERT_EQ(Track_Init(track), 1);
  EXPECT_EQ(Track_ModifyEntry(track, 0, nullptr, 1000, 3000), 0);
  // Index 100000 is refused, as is a null source above.
  EXPECT_EQ(Track_ModifyEntry(track, 100000, src, 1000, 3000), 0);
  // Places the source from frame 1000 up to end frame 3000.
  ASSERT_EQ(Track_ModifyEntry(track, 0, src, 1000, 3000), 1);

  const auto out = Render(track);
  ASSERT_EQ(out.size(), 2u * 3000) << "the track ends at the entry's end frame";
  for (size_t f = 0; f <= 2000; ++f) {
    // The entry starts with the source's first frame: frame 1000 gives 1, frame 1001 gives 3.
    const int16_t wl = f < 1000 ? 0 : static_cast<int16_t>(2 * (f - 1000) + 1);
    ASSERT_EQ(out[2 * f], wl) << "frame " << f;
  }

  // Looping from frame 500 with the end at 2000: the second pass continues at 500.
  ASSERT_EQ(Track_SetParam(track, 500, 2000, 1), 1);
  const auto looped = Render(track, 6000);
  ASSERT_EQ(looped.size(), 2u * 6000);
  EXPECT_EQ(looped[2 * 0], 0) << "the loop start lies before the entry";
  // Output frame 0 is track frame 500, so output frame 500 is track frame 1000, where the entry
  // begins with sample 1.
  EXPECT_EQ(looped[2 * 500], 1) << "window starting at the loop start reaches the entry at 1000";
  ASSERT_EQ(Track_Clear(track), 1);
  ASSERT_EQ(Track_SetParam(track, 0, 0, 0), 1);
  // With no entry and no loop, nothing is delivered.
  EXPECT_TRUE(Render(track).empty());
}

TEST_F(EffectTest, CommonRulesForHandlesBypassAndEmptySources) {
  const auto input = Noise(8, 2, 1500, 0.9);
  struct Kind {
    const char* name;
    SonabusHandle (*create)();
    int32_t (*connect)(SonabusHandle, SonabusHandle);
    int32_t (*bypass)(SonabusHandle, int32_t);
    int32_t (*destroy)(SonabusHandle);
  } kinds[] = {
      {"Compander", Compander_Create, Compander_Connect, Compander_Bypass, Compander_Destroy},
      {"Limiter", Limiter_Create, Limiter_Connect, Limiter_Bypass, Limiter_Destroy},
      {"Delay", Delay_Create, Delay_Connect, Delay_Bypass, Delay_Destroy},
      {"Flanger", Flanger_Create, Flanger_Connect, Flanger_Bypass, Flanger_Destroy},
      {"Hall", Hall_Create, Hall_Connect, Hall_Bypass, Hall_Destroy},
      {"Envelope", Envelope_Create, Envelope_Connect, Envelope_Bypass, Envelope_Destroy},
      {"Tremolo", Tremolo_Create, Tremolo_Connect, Tremolo_Bypass, Tremolo_Destroy},
      {"Equalizer", Equalizer_Create, Equalizer_Connect, Equalizer_Bypass, Equalizer_Destroy},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // Each entry point given a null handle returns 0.
    EXPECT_EQ(k.destroy(nullptr), 0);
    EXPECT_EQ(k.bypass(nullptr, 1), 0);
    EXPECT_EQ(k.connect(nullptr, Source(input)), 0);
    SonabusHandle h = Own(k.create(), k.destroy);
    EXPECT_EQ(k.connect(h, nullptr), 0);
    ASSERT_EQ(k.connect(h, Source(input)), 1);
    EXPECT_EQ(k.connect(h, nullptr), 0) << "a null source leaves the previous one";
    ASSERT_EQ(k.bypass(h, 1), 1);
    // Bypass must pass the input exactly, which also shows the failed null connect kept the
    // source.
    ExpectSamples(Render(h), input, 0, std::string(k.name) + " bypassed");
    ASSERT_EQ(k.bypass(h, 0), 1);
    ASSERT_EQ(k.connect(h, Source({})), 1) << "reconnect replaces the source";
    const auto out = Render(h);
    if (std::string(k.name) == "Delay") {
      // The echo tail still runs for the shorter delay time, carrying only silence.
      EXPECT_EQ(testsupport::PeakAbs(out), 0);
      // At most the 8820 frames of the default shorter delay plus one 1024-frame block.
      EXPECT_LE(out.size(), 2u * (8820 + 1024));
    } else {
      EXPECT_TRUE(out.empty()) << "an empty source gives nothing";
    }
  }
  // Setters on a null handle return 0, each kind alike.
  EXPECT_EQ(Volume_SetVol(nullptr, 1), 0);
  EXPECT_EQ(Panner_SetPan(nullptr, 1), 0);
  EXPECT_EQ(Compander_SetParam(nullptr, 1, 1), 0);
  EXPECT_EQ(Delay_SetParam(nullptr, 1, 1, 1, 1, 1, 1, 1, 1), 0);
  EXPECT_EQ(Mixer_SetParam(nullptr, 1, 1, 1), 0);
  EXPECT_EQ(Track_Init(nullptr), 0);
  EXPECT_EQ(Equalizer_Add(nullptr, 1, 2, 3), 0);
  EXPECT_EQ(WaveFile_Destroy(nullptr), 0);
}

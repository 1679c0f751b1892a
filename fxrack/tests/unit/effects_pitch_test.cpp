// The spectral frame processor against a direct computation (a plain DFT in double
// precision), and the Pitch effect built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "effects/pitch.h"
#include "effects/fft_frame_processor.h"
#include "effects_support.h"
#include "fxrack.h"

namespace velmora::fxrack {
namespace {

using testing::AmplitudeAt;
using testing::CaptureSink;
using testing::PushInBlocks;
using testing::StereoTone;

// The processor written out: frames of n samples every n/2, each moved bin t receives the
// highest source bin k with round(k * r) == t (none: 0), the upper half mirrored, real
// parts of the inverse DFT over n, then half-overlapping frames cross-faded linearly and
// everything delayed by n + n/2.
std::vector<double> ReferenceShift(const std::vector<float>& x, size_t n, double r) {
  // Frames start every half samples, and only while a whole frame still fits: with 300 samples and
  // n = 16, frames 0 to 35 are built (35 * 8 + 16 = 296), and the last four samples are never
  // written.
  const size_t half = n / 2;
  std::vector<double> assembled(x.size() + 2 * n, 0.0);
  for (size_t frame = 0; frame * half + n <= x.size(); ++frame) {
    std::vector<std::complex<double>> spectrum(n), moved(n);
    for (size_t k = 0; k < n; ++k) {
      for (size_t i = 0; i < n; ++i) {
        // A plain O(n^2) DFT of the unwindowed frame in double precision.
        spectrum[k] += static_cast<double>(x[frame * half + i]) *
                       std::polar(1.0, -2 * std::numbers::pi * double(k * i) / double(n));
      }
    }
    // k runs upward, so a later match overwrites an earlier one and the highest source bin wins.
    // With r = 0.5, k = 1 gives trunc(1.0) = 1 and k = 2 gives trunc(1.5) = 1, so bin 1 takes
    // spectrum[2]. A bin that no k reaches stays 0.
    for (size_t t = 0; t <= half; ++t) {
      for (size_t k = 0; k <= half; ++k) {
        if (std::trunc(double(k) * r + 0.5) == double(t)) moved[t] = spectrum[k];
      }
    }
    // Bins 0 and half are not mirrored; the rest of the upper half is the conjugate of the lower
    // half, so the inverse transform comes out real up to rounding.
    for (size_t t = 1; t < half; ++t) moved[n - t] = std::conj(moved[t]);
    for (size_t i = 0; i < n; ++i) {
      std::complex<double> sum;
      for (size_t k = 0; k < n; ++k)
        sum += moved[k] * std::polar(1.0, 2 * std::numbers::pi * double(k * i) / double(n));
      // Dividing by n completes the inverse DFT, and the imaginary part is dropped.
      const double value = sum.real() / double(n);
      double& slot = assembled[frame * half + i];
      // Only the first half of each later frame overlaps the previous frame. There the new frame
      // rises linearly from weight 0 while the old one falls: half = 8 and i = 2 give 0.25 new and
      // 0.75 old. The second half is written plainly and is blended in turn by the next frame.
      if (frame > 0 && i < half) {
        const double fade = double(i) / double(half);
        slot = value * fade + slot * (1 - fade);
      } else {
        slot = value;
      }
    }
  }
  std::vector<double> out(x.size(), 0.0);
  // The first n + half samples stay zero; for n = 16, out[24] is assembled[0].
  for (size_t i = n + half; i < x.size(); ++i) out[i] = assembled[i - n - half];
  return out;
}

TEST(SpectralFrameProcessor, MatchesTheDirectComputation) {
  struct Case {
    size_t frameSize;
    double ratio;
  };
  // Ratios of 0, of -1 and of just above 1 sit next to plain upward and downward shifts.
  const Case cases[] = {{16, 1.0}, {16, 2.0}, {16, 0.5},  {32, 1.3}, {32, 0.7},
                        {32, 3.0}, {16, 0.0}, {16, -1.0}, {32, 1.02}};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (const Case& c : cases) {
    std::vector<float> input(300);
    for (float& v : input) v = noise(random);
    // The processor works with the float ratio, whose rounding can move a bin.
    const double ratio = static_cast<float>(c.ratio);
    const std::vector<double> expected = ReferenceShift(input, c.frameSize, ratio);
    // Calls of uneven sizes, some longer than the announced largest call.
    SpectralFrameProcessor processor(c.frameSize, static_cast<float>(c.ratio), 8);
    std::vector<float> output(input.size());
    // These sizes add up to 100, so three rounds cover the 300 samples exactly.
    const size_t calls[] = {7, 1, 50, 8, 3, 31};
    for (size_t at = 0, i = 0; at < input.size(); ++i) {
      const size_t count = std::min(calls[i % 6], input.size() - at);
      processor.Process(input.data() + at, output.data() + at, count);
      at += count;
    }
    for (size_t i = 0; i < input.size(); ++i) {
      // The processor computes in float, hence the tolerance against the double-precision
      // reference.
      ASSERT_NEAR(output[i], expected[i], 2e-4)
          << "frame " << c.frameSize << ", ratio " << c.ratio << ", sample " << i;
    }
  }
}

TEST(SpectralFrameProcessor, FrameSizeIsAPowerOfTwoOfAtLeastSixteen) {
  // Requested sizes round up to a power of two and never go below 16; the delay is 1.5 frames, so
  // 1024 gives 1536.
  const std::pair<size_t, size_t> sizes[] = {{0, 16}, {5, 16}, {16, 16}, {17, 32},
                                             {1000, 1024}, {1024, 1024}};
  for (const auto& [asked, used] : sizes) {
    SpectralFrameProcessor processor(asked, 1.0f, 64);
    EXPECT_EQ(processor.FrameSize(), used) << asked;
    EXPECT_EQ(processor.Delay(), used + used / 2) << asked;
  }
}

TEST(SpectralFrameProcessor, SilentForItsDelayAfterEveryReset) {
  SpectralFrameProcessor processor(1024, 1.5f, 512);
  // Keeps only the left channel of the stereo tone, as a mono signal.
  const std::vector<float> tone = [] {
    std::vector<float> t = StereoTone(440, 4000, 0.8);
    std::vector<float> mono;
    for (size_t i = 0; i < t.size(); i += 2) mono.push_back(t[i]);
    return mono;
  }();
  for (int round = 0; round < 2; ++round) {
    // Prefilled with 1.0, so the zero check below proves that the processor wrote those samples.
    std::vector<float> out(tone.size(), 1.0f);
    for (size_t at = 0; at < tone.size(); at += 500) {
      const size_t count = std::min<size_t>(500, tone.size() - at);
      processor.Process(tone.data() + at, out.data() + at, count);
    }
    // 1536 is the delay of a 1024-sample frame: 1024 + 512.
    for (size_t i = 0; i < 1536; ++i) ASSERT_EQ(out[i], 0.0f) << "round " << round << " at " << i;
    const float loudest = *std::max_element(out.begin() + 1536, out.end());
    EXPECT_GT(loudest, 0.3f) << "round " << round << ": the shifted tone follows the delay";
    // The second round repeats both checks, so Reset must bring back the silent stretch and a
    // working shift.
    processor.Reset(256);
  }
}

TEST(PitchEffect, TwoHundredPercentMovesOneKilohertzToTwo) {
  Pitch pitch;
  CaptureSink sink(512);
  pitch.Connect(&sink);
  EXPECT_EQ(Pitch_SetParam(&pitch, 200), 0);
  EXPECT_EQ(pitch.Percent(), 200);
  // 22050 stereo frames of a 1 kHz tone; the sink counts floats, so 44100 below means every frame
  // came through.
  PushInBlocks(pitch, StereoTone(1000, 44100 / 2), 512);
  ASSERT_EQ(sink.frames().size(), 44100u);
  for (int channel = 0; channel < 2; ++channel) {
    const std::vector<float> out = sink.Channel(channel);
    for (size_t i = 0; i < 1536; ++i) ASSERT_EQ(out[i], 0.0f) << "sample " << i;
    // Frames are not windowed and their phases are not aligned, so the moved tone comes
    // out as a component near 2 kHz (within the 43 Hz bin spacing) rather than exactly
    // on it: compare the strongest component near each frequency.
    auto strongestNear = [&](double centre, double* where) {
      double best = 0;
      // Tries 61 candidate frequencies, 5 Hz apart, within 150 Hz of the centre.
      for (double hz = centre - 150; hz <= centre + 150; hz += 5) {
        double sum = 0;
        // Uses windows of 2048 samples starting at 4096, 8192, 12288 and 16384, all past the
        // silent start; a window at 20480 would end beyond the 22050 samples.
        for (size_t from = 4096; from + 2048 <= out.size(); from += 4096)
          sum += AmplitudeAt(out, hz, from, from + 2048);
        // The comma operator records both the summed level and the frequency that gave it.
        if (sum > best) best = sum, *where = hz;
      }
      return best;
    };
    double near2k = 0, near1k = 0;
    const double at2k = strongestNear(2000, &near2k);
    const double at1k = strongestNear(1000, &near1k);
    // 65 Hz allows for more than the 43 Hz bin spacing plus the 5 Hz search step.
    EXPECT_NEAR(near2k, 2000, 65) << "channel " << channel;
    // 20 dB is an amplitude ratio of 10 between the moved tone and what is left at 1 kHz.
    EXPECT_GT(testing::Decibels(at2k / at1k), 20) << "channel " << channel;
    double peak = 0;
    for (size_t i = 4096; i < out.size(); ++i) peak = std::max(peak, double(std::fabs(out[i])));
    EXPECT_GT(peak, 0.2) << "channel " << channel;
  }
}

// With no setter call, the effect is expected to pass samples through unchanged, only delayed by
// 1536 frames.
TEST(PitchEffect, HundredPercentIsADelayOfFifteenThirtySixFrames) {
  Pitch pitch;
  CaptureSink sink(300);
  pitch.Connect(&sink);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
  std::vector<float> input(2 * 6000);
  for (float& v : input) v = noise(random);
  PushInBlocks(pitch, input, 300);
  const std::vector<float>& out = sink.frames();
  ASSERT_EQ(out.size(), input.size());
  for (size_t i = 0; i < out.size(); ++i) {
    // Samples are interleaved, so a delay of 1536 frames is 3072 floats.
    const float expected = i < 2 * 1536 ? 0.0f : input[i - 2 * 1536];
    ASSERT_NEAR(out[i], expected, 1e-5) << "float " << i;
  }
}

TEST(PitchEffect, ANewBlockSizeBelowRestartsTheDelay) {
  Pitch pitch;
  CaptureSink sink(512);
  pitch.Connect(&sink);
  PushInBlocks(pitch, StereoTone(500, 4096), 512);
  sink.Clear();
  // PushInBlocks calls Request before each Process, so from here on the chain asks for 256 frames.
  sink.SetWanted(256);
  PushInBlocks(pitch, StereoTone(500, 4096), 256);
  const std::vector<float> out = sink.Channel(0);
  // The smaller block size restarts the delay: again 1536 silent frames, then the tone.
  for (size_t i = 0; i < 1536; ++i) ASSERT_EQ(out[i], 0.0f) << "sample " << i;
  EXPECT_GT(*std::max_element(out.begin() + 1536, out.end()), 0.3f);
}

TEST(PitchEffect, WithoutNextNothingIsTouched) {
  Pitch pitch;
  std::vector<float> block = StereoTone(1000, 64);
  const std::vector<float> before = block;
  // With no next object, Process returns 0 and leaves the block as it was, and Request returns 0.
  EXPECT_EQ(pitch.Process(64, block.data()), 0);
  EXPECT_EQ(block, before);
  EXPECT_EQ(pitch.Request(), 0);
}

TEST(PitchEffect, ExtremePercentagesStayDefined) {
  Pitch pitch;
  CaptureSink sink(512);
  pitch.Connect(&sink);
  // Covers both ends of the int32 range, zero and negatives; each must still give finite output.
  for (int32_t percent : {INT32_MIN, -100, 0, 1, 100000, INT32_MAX}) {
    EXPECT_EQ(Pitch_SetParam(&pitch, percent), 0);
    sink.Clear();
    PushInBlocks(pitch, StereoTone(1000, 4096), 512);
    for (float v : sink.frames()) ASSERT_TRUE(std::isfinite(v)) << percent;
  }
  // The setter returns 8 both for a null pointer and for an object that is not a Pitch.
  EXPECT_EQ(Pitch_SetParam(nullptr, 150), 8);
  EXPECT_EQ(Pitch_SetParam(&sink, 150), 8) << "not a Pitch";
}

}  // namespace
}  // namespace velmora::fxrack

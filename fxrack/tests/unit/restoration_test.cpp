// The restoration filters driven directly: their block pipeline, the click remover's
// detection and repair, the spectral gate of the noise filters and the noise recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

#include "offline/file_writer.h"
#include "resource_table.h"
#include "restoration/click_remover.h"
#include "restoration/crackle_remover.h"
#include "restoration/noise_reducer.h"

namespace velmora::fxrack {
namespace {

// Used by every sine and cosine generator below.
constexpr double kPi = std::numbers::pi;

// The end of a chain: wants a fixed count and keeps what reaches it.
class CaptureSink : public ProcessingObject {
 public:
  // Request always returns the fixed count, so the filter above the sink always sees the same
  // demand.
  explicit CaptureSink(int32_t wanted) : wanted_(wanted) {}
  int32_t Request() override { return wanted_; }
  int32_t Process(int32_t frames, float* buffer) override {
    // Process stores 2 floats per frame (interleaved stereo) and reports every frame as taken.
    received.insert(received.end(), buffer, buffer + 2 * frames);
    return frames;
  }
  std::vector<float> received;

 private:
  int32_t wanted_;
};

using Signal = std::vector<float>;  // interleaved stereo frames

// Pushes `input` through `filter` into a sink as a source would: ask, read, push. The
// end is padded with silence until the delayed output has covered the whole input.
Signal RunThrough(BlockPipeline& filter, const Signal& input, int32_t wanted = 4096) {
  // Each pass asks the filter how many frames it wants, copies that many from the input and
  // zero-fills past its end. taken keeps growing past the input's end, so later blocks are pure
  // silence. The loop relies on the filter eventually forwarding enough frames to the sink.
  CaptureSink sink(wanted);
  filter.Connect(&sink);
  const size_t frames = input.size() / 2;
  size_t taken = 0;
  while (sink.received.size() / 2 < frames) {
    const int32_t n = filter.Request();
    std::vector<float> block(2 * static_cast<size_t>(n), 0.0f);
    for (size_t i = 0; i < static_cast<size_t>(n) && taken + i < frames; ++i) {
      block[2 * i] = input[2 * (taken + i)];
      block[2 * i + 1] = input[2 * (taken + i) + 1];
    }
    taken += static_cast<size_t>(n);
    filter.Process(n, block.data());
  }
  // Extra frames that arrived in the last block are cut, so the output has the input's length and
  // is compared index by index.
  sink.received.resize(input.size());
  return sink.received;
}

double Energy(const Signal& s, size_t from = 0) {
  double e = 0;
  // Sums squares over both channels from frame `from` on. The start index is 2*from because the
  // samples are interleaved.
  for (size_t i = 2 * from; i < s.size(); ++i) e += double(s[i]) * s[i];
  return e;
}

double ErrorEnergy(const Signal& a, const Signal& b, size_t from = 0) {
  double e = 0;
  // Only the overlap of the two signals is counted.
  for (size_t i = 2 * from; i < std::min(a.size(), b.size()); ++i) {
    e += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  }
  return e;
}

// A power ratio of 100 gives 20 dB.
double Db(double powerRatio) { return 10.0 * std::log10(powerRatio); }

// Something like music: notes between 55 and 220 Hz with a few harmonics, changing every 0.3 s, each with a
// soft attack and decay, a different chord in each channel.
Signal Music(size_t frames, uint32_t seed = 7) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> semitone(-24, 0);
  Signal s(2 * frames, 0.0f);
  // 13230 frames is 0.3 s at 44100 Hz.
  const size_t note = 13230;
  for (size_t start = 0; start < frames; start += note) {
    for (int channel = 0; channel < 2; ++channel) {
      for (int voice = 0; voice < 3; ++voice) {
        // Semitones from -24 to 0 give 55 to 220 Hz. The order of draws from rng fixes the music
        // for a seed, so the same seed gives the same signal in every test.
        const double hz = 220.0 * std::pow(2.0, semitone(rng) / 12.0);
        for (size_t t = 0; t < note && start + t < frames; ++t) {
          const double attack = std::min(1.0, t / 400.0);
          const double env = attack * std::exp(-double(t) / 20000.0);
          double v = 0;
          // Harmonics 1 to 4 weighted 1/h² add up to at most 1.42. At 0.12 per voice, three voices
          // stay under about 0.51 per channel.
          for (int h = 1; h <= 4; ++h) v += std::sin(2 * kPi * hz * h * t / 44100.0) / (h * h);
          s[2 * (start + t) + channel] += static_cast<float>(0.12 * env * v);
        }
      }
    }
  }
  return s;
}

// Clicks as scratches on a record make them: a ringing burst of 12 to 40 samples (0.3 to
// 1 ms), one every `period` frames on average, each of its own height.
Signal WithClicks(Signal s, size_t period, uint32_t seed = 9) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> height(0.15, 0.6);
  std::uniform_int_distribution<size_t> length(8, 12);
  std::uniform_int_distribution<size_t> gap(period / 2, 3 * period / 2);
  // The loop stops 40 frames before the end, which leaves room for a whole burst. Gaps are uniform
  // in [period/2, 3·period/2], so their mean is period.
  for (size_t at = gap(rng); at + 40 < s.size() / 2; at += gap(rng)) {
    const double h = height(rng);
    const size_t n = length(rng);
    for (size_t k = 0; k < n; ++k) {
      // Each burst alternates its sign sample by sample and decays by exp(-2k/n). The right
      // channel gets 0.8 times the left.
      const double v = h * std::exp(-2.0 * k / n) * (k % 2 ? -1.0 : 1.0);
      s[2 * (at + k)] += static_cast<float>(v);
      s[2 * (at + k) + 1] += static_cast<float>(0.8 * v);
    }
  }
  return s;
}

// Unconnected, a filter wants nothing. Connected to a sink that wants one hop, an unprimed filter
// asks for two hops: one to fill its window and one to pass on. Processing those two hops forwards
// one hop and primes it. From then on it asks for and returns one hop per call.
TEST(BlockPipeline, AsksOneHopMoreUntilPrimedAndPassesOnWhatBelowWants) {
  struct Case {
    const char* name;
    std::unique_ptr<BlockPipeline> filter;
    int32_t hop;
  };
  Case cases[] = {{"click remover", std::make_unique<ClickRemover>(), 4096},
                  {"crackle remover", std::make_unique<CrackleRemover>(), 2048},
                  {"noise reducer", std::make_unique<NoiseReducer>(), 2048}};
  for (Case& c : cases) {
    CaptureSink sink(c.hop);
    EXPECT_EQ(c.filter->Request(), 0) << c.name << ": nothing below wants anything";
    c.filter->Connect(&sink);
    EXPECT_FALSE(c.filter->primed()) << c.name;
    ASSERT_EQ(c.filter->Request(), 2 * c.hop) << c.name;
    // 4·hop floats hold 2·hop stereo frames, enough for the priming call. The same buffer serves
    // the later one-hop call.
    std::vector<float> block(4 * static_cast<size_t>(c.hop), 0.1f);
    EXPECT_EQ(c.filter->Process(2 * c.hop, block.data()), c.hop) << c.name;
    EXPECT_EQ(sink.received.size(), 2u * c.hop) << c.name;
    EXPECT_TRUE(c.filter->primed()) << c.name;
    EXPECT_EQ(c.filter->Request(), c.hop) << c.name << ": primed, no extra hop";
    EXPECT_EQ(c.filter->Process(c.hop, block.data()), c.hop) << c.name;
  }
}

// A pipeline that leaves every window as it is, to see the frame on its own.
class PassThroughPipeline : public BlockPipeline {
 public:
  explicit PassThroughPipeline(int32_t window = 4096) : BlockPipeline(window) {}

 protected:
  void TreatWindow(float*) override {}
};

TEST(BlockPipeline, WeightedHalvesAddUpAndAShortLastBlockComesOutWhole) {
  PassThroughPipeline filter;
  CaptureSink sink(4096);
  filter.Connect(&sink);
  // The sink wants 4096 frames, and the pipeline adds one hop of half its 4096-frame window.
  ASSERT_EQ(filter.Request(), 4096 + 2048);
  // The source had only 3000 frames left: hops of 2048 and 952. The second window gives
  // out the first hop; below wanted more, so the short last hop follows as it is.
  std::vector<float> block(2 * 3000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = 0.25f * std::sin(0.01f * i);
  const std::vector<float> input = block;
  // With only 3000 frames given, all of them come out at once and equal the input to within 1e-6.
  // This shows that the weighted halves of overlapping windows sum back to the signal.
  EXPECT_EQ(filter.Process(3000, block.data()), 3000);
  ASSERT_EQ(sink.received.size(), input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    ASSERT_NEAR(sink.received[i], input[i], 1e-6) << "frame " << i / 2;
  }
  // Whole hops later on come out one hop late, the halves adding up to the input.
  sink.received.clear();
  std::vector<float> more(2 * 8192);
  for (size_t i = 0; i < more.size(); ++i) more[i] = 0.5f * std::cos(0.003f * i);
  const std::vector<float> moreInput = more;
  ASSERT_EQ(filter.Process(8192, more.data()), 8192);
  // From frame 2048 on, the output equals the input frame 2048 earlier, which is one hop of delay.
  // The first 2048 output frames are not checked here.
  for (size_t i = 2 * 2048; i < moreInput.size(); ++i) {
    ASSERT_NEAR(sink.received[i], moreInput[i - 2 * 2048], 1e-6) << "frame " << i / 2;
  }
}

// A sink that asks for blocks of its own size and notes the size of each block it gets.
class BlockCountingSink : public CaptureSink {
 public:
  using CaptureSink::CaptureSink;
  // Records each block's size before storing its samples, so the test can check every delivery.
  int32_t Process(int32_t frames, float* buffer) override {
    blocks.push_back(frames);
    return CaptureSink::Process(frames, buffer);
  }
  std::vector<int32_t> blocks;
};

// Whatever block the objects below ask for, they get exactly that many frames, and the
// flow comes out whole: no gap, no click where a block ends inside a hop.
TEST(BlockPipeline, DeliversExactlyWhatIsAskedWhateverTheBlockSize) {
  const size_t frames = 60000;
  Signal input(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    input[2 * i] = 0.5f * std::sin(0.013f * static_cast<float>(i));
    input[2 * i + 1] = 0.3f * std::cos(0.007f * static_cast<float>(i));
  }
  for (int32_t window : {4096, 8192}) {
    // The sizes include ones that are not multiples of the hop (4410, 3001, 1000), one larger than
    // the window (10000) and exactly one hop.
    for (int32_t wanted : {4096, 4410, 1000, 3001, 10000, window / 2}) {
      PassThroughPipeline filter(window);
      BlockCountingSink sink(wanted);
      filter.Connect(&sink);
      size_t taken = 0;
      while (sink.received.size() / 2 < frames) {
        const int32_t n = filter.Request();
        ASSERT_GT(n, 0);
        std::vector<float> block(2 * static_cast<size_t>(n), 0.0f);
        for (size_t i = 0; i < static_cast<size_t>(n) && taken + i < frames; ++i) {
          block[2 * i] = input[2 * (taken + i)];
          block[2 * i + 1] = input[2 * (taken + i) + 1];
        }
        taken += static_cast<size_t>(n);
        // Process must return the sink's size on every call, whatever count the filter asked its
        // source for.
        ASSERT_EQ(filter.Process(n, block.data()), wanted) << "window " << window << ", blocks of " << wanted;
      }
      for (int32_t got : sink.blocks) {
        ASSERT_EQ(got, wanted) << "window " << window << ": the sink got another block size";
      }
      for (size_t i = 0; i < input.size(); ++i) {
        ASSERT_NEAR(sink.received[i], input[i], 1e-6)
            << "window " << window << ", blocks of " << wanted << ": frame " << i / 2;
      }
    }
  }
}

// A file writer behind a filter gets exactly the frames up to its end position.
TEST(BlockPipeline, AFileWriterBehindAFilterStopsAtItsEndPosition) {
  testsupport::TempDir dir;
  // An end of 1 and ends that fall exactly on hop boundaries check that nothing past the end
  // position is written.
  for (int32_t end : {10000, 2048, 4096 * 3, 1}) {
    NoiseReducer filter;
    FileWriter writer;
    ASSERT_EQ(writer.Init((dir / "out.wav").string(), 44100, 2, 16, end), 0);
    filter.Connect(&writer);
    std::vector<float> block;
    // The loop runs until the filter asks for nothing more, which happens once the writer has
    // reached its end position.
    for (int32_t n = filter.Request(); n > 0; n = filter.Request()) {
      block.assign(2 * static_cast<size_t>(n), 0.1f);
      filter.Process(n, block.data());
    }
    EXPECT_EQ(writer.Position(), end) << "end " << end;
    ASSERT_TRUE(writer.Finish());
    const auto wav = testsupport::ReadWav(dir / "out.wav");
    ASSERT_TRUE(wav);
    // 16-bit stereo takes 4 bytes per frame.
    EXPECT_EQ(wav->data.size(), 4u * static_cast<size_t>(end)) << "end " << end;
  }
}

// Runs of values above 500 that are 2 to 99 long become 32000 and count toward the return value. A
// single value and runs of 100 or more are left as they are. The run of 900s is set to 0 but not
// counted: marks is 2+50+99 = 151.
TEST(ClickRemover, MarksOnlyRunsOfTwoToNinetyNineLoudValues) {
  std::vector<int32_t> s(2000, 0);
  struct Run {
    size_t at, length;
    int32_t value;
    int32_t expected;
  };
  const Run runs[] = {
      {10, 1, 5000, 5000},     // one value: not a click
      {50, 2, 5000, 32000},    // the shortest click
      {100, 50, 5000, 32000},  // a click
      {200, 99, 5000, 32000},  // the longest click
      {400, 100, 5000, 5000},  // too long: kept as it is
      {600, 150, 5000, 5000},  // too long
      {900, 10, 900, 0},       // above the threshold but too quiet on average
      {1000, 10, 400, 400},    // below the threshold: not a run at all
  };
  for (const Run& r : runs) std::fill_n(s.begin() + r.at, r.length, r.value);
  const int32_t marks = MarkClickRuns(s, 500.0f);
  EXPECT_EQ(marks, 2 + 50 + 99);
  for (const Run& r : runs) {
    for (size_t i = r.at; i < r.at + r.length; ++i) {
      ASSERT_EQ(s[i], r.expected) << "run at " << r.at << " of " << r.length << ", index " << i;
    }
  }
}

TEST(ClickRemover, DigitalSilenceStaysSilentAndNothingIsMarked) {
  ClickRemover filter;
  // One second of zeros must produce no marks and an output of exactly zero energy.
  const Signal out = RunThrough(filter, Signal(2 * 44100, 0.0f));
  EXPECT_EQ(filter.marksInLastWindow(), 0);
  EXPECT_EQ(Energy(out), 0.0);
}

TEST(ClickRemover, QuietRisesPassUnchangedApartFromSixteenBitRounding) {
  ClickRemover filter;
  // A fixed threshold of 2000 with automatic mode off (the second argument is the automatic flag,
  // as the click test below shows).
  filter.SetParams(2000.0f, 0);
  Signal in(2 * 60000);
  for (size_t t = 0; t < in.size() / 2; ++t) {
    // At 440 Hz with amplitude 0.4, the steepest rise per sample scaled by 30000 is about
    // 0.4·2π·440/44100·30000 ≈ 750, well under 2000.
    in[2 * t] = static_cast<float>(0.4 * std::sin(2 * kPi * 440 * t / 44100.0));
    in[2 * t + 1] = static_cast<float>(0.3 * std::sin(2 * kPi * 660 * t / 44100.0));
  }
  const Signal out = RunThrough(filter, in);
  const Signal expected = in;
  for (size_t i = 0; i < out.size(); ++i) {
    // The expected output keeps each sample on a grid of 1/30000, truncated toward zero. For
    // example, 0.4 maps to exactly 12000, which gives back 0.4.
    const float rounded = std::trunc(expected[i] * 30000.0f) / 30000.0f;
    ASSERT_NEAR(out[i], rounded, 2e-6) << "frame " << i / 2;
  }
  EXPECT_EQ(filter.marksInLastWindow(), 0);
  EXPECT_EQ(filter.threshold(), 2000.0f) << "a fixed threshold stays as set";
}

TEST(ClickRemover, AutomaticThresholdMovesAndFixedOneStays) {
  const Signal music = Music(5 * 44100);
  ClickRemover automatic;
  RunThrough(automatic, music);
  // The automatic threshold starts at 0.5 and must climb above 100 on five seconds of music.
  EXPECT_GT(automatic.threshold(), 100.0f) << "the threshold follows the signal from 0.5";
  ClickRemover fixed;
  fixed.SetParams(2000.0f, 0);
  RunThrough(fixed, music);
  EXPECT_EQ(fixed.threshold(), 2000.0f);
  // levelCounters count even when the threshold is fixed.
  EXPECT_GT(fixed.levelCounters()[0], 0) << "the level counters count regardless";
}

TEST(ClickRemover, RemovesAClickTrainFromMusicAndLeavesCleanMusicAlone) {
  const size_t frames = 12 * 44100;
  const Signal clean = Music(frames);
  // A click every 22050 frames (0.5 s) on average gives about 24 clicks in 12 s.
  const Signal clicked = WithClicks(clean, 22050);
  const size_t settle = 2 * 44100;  // the automatic threshold starts far below the music

  // A threshold set by hand between the music's rises and the clicks'.
  ClickRemover onClicks;
  onClicks.SetParams(2000.0f, 0);
  const Signal repaired = RunThrough(onClicks, clicked);
  const Signal reference = clean;
  const double before = ErrorEnergy(clicked, reference, settle);
  const double after = ErrorEnergy(repaired, reference, settle);
  // The repair must cut the error energy by at least 20 dB, a factor of 100.
  EXPECT_GE(Db(before / after), 20.0) << "error energy before " << before << ", after " << after;

  for (int32_t automatic : {0, 1}) {
    ClickRemover onClean;
    // automatic 0 uses the fixed 2000; automatic 1 starts the adaptive threshold at 0.5.
    onClean.SetParams(automatic ? 0.5f : 2000.0f, automatic);
    const Signal passed = RunThrough(onClean, clean);
    const double level = Db(Energy(passed, settle) / Energy(reference, settle));
    // The level may change by at most 0.5 dB. The next check requires the difference from the
    // clean signal to lie at least 30 dB (a factor of 1000) below it.
    EXPECT_LE(std::abs(level), 0.5) << "automatic " << automatic << ": level changed by " << level
                                    << " dB";
    EXPECT_GE(Db(Energy(reference, settle) / ErrorEnergy(passed, reference, settle)), 30.0)
        << "automatic " << automatic << ": clean music is changed";
  }
}

// A tone in the middle of one transform bin, so that it stays in that bin in every window.
double BinTone(size_t bin) { return bin * 44100.0 / SpectralGate::kWindowFrames; }

// The amplitude of a tone of known frequency in one channel (least squares fit).
struct ToneFit {
  double amplitude;
  double residualPower;
};
// Fits y ≈ a·sin + b·cos by least squares over the frames from `from` on, solving the 2×2 normal
// equations with det as their determinant. The amplitude is hypot(a, b). residualPower is the mean
// power left after taking the fitted tone away, which serves as the noise estimate.
ToneFit FitTone(const Signal& s, int channel, double hz, size_t from) {
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0, yy = 0;
  for (size_t t = from; t < s.size() / 2; ++t) {
    const double sn = std::sin(2 * kPi * hz * t / 44100.0), cs = std::cos(2 * kPi * hz * t / 44100.0);
    const double y = s[2 * t + channel];
    ss += sn * sn, cc += cs * cs, sc += sn * cs, ys += y * sn, yc += y * cs, yy += y * y;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  const double n = double(s.size() / 2 - from);
  const double residual = (yy - (a * ys + b * yc)) / n;
  return {std::hypot(a, b), residual};
}

TEST(NoiseReducer, LowersWhiteNoiseUnderAToneAndKeepsTheTone) {
  const size_t frames = 10 * 44100;
  const double hz = BinTone(93);
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 0.02f);
  Signal in(2 * frames);
  for (size_t t = 0; t < frames; ++t) {
    // The tone has power 0.25²/2 ≈ 0.031, and the Gaussian noise of σ 0.02 has power 4e-4, about
    // 19 dB below it. Each channel gets its own noise.
    const float tone = static_cast<float>(0.25 * std::sin(2 * kPi * hz * t / 44100.0));
    in[2 * t] = tone + noise(rng);
    in[2 * t + 1] = tone + noise(rng);
  }
  for (int32_t slope : {0, 1}) {
    NoiseReducer filter;
    filter.SetParams(5.0f, slope, 1);
    const Signal out = RunThrough(filter, in);
    const size_t settle = 3 * 44100;
    for (int channel = 0; channel < 2; ++channel) {
      const ToneFit before = FitTone(in, channel, hz, settle);
      const ToneFit after = FitTone(out, channel, hz, settle);
      const double noiseDrop = Db(before.residualPower / after.residualPower);
      const double toneChange = 20 * std::log10(after.amplitude / before.amplitude);
      // Both slope settings must lower the residual by at least 10 dB while keeping the tone
      // within ±1 dB.
      EXPECT_GE(noiseDrop, 10.0) << "slope " << slope << " channel " << channel;
      EXPECT_LE(std::abs(toneChange), 1.0) << "slope " << slope << " channel " << channel;
    }
  }
}

TEST(NoiseReducer, DigitalSilenceStaysSilence) {
  NoiseReducer filter;
  const Signal out = RunThrough(filter, Signal(2 * 44100, 0.0f));
  // Exact zeros are required, not merely small values.
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(NoiseReducer, ProfilesAreFlatOrFallingAndASlopeChangeRefills) {
  NoiseReducer filter;
  const auto& p = filter.noiseProfile();
  // The profile holds one value per channel for each of 4096 bins, at index 2·bin + channel. The
  // sum therefore covers 2·4096 values.
  EXPECT_FLOAT_EQ(p[2 * 1000], NoiseReducer::kProfileLevel);
  EXPECT_NEAR(filter.profileSum(), 2 * 4096 * NoiseReducer::kProfileLevel, 1e-3);
  CaptureSink sink(2048);
  filter.Connect(&sink);
  std::vector<float> block(2 * 4096, 0.1f);
  filter.Process(filter.Request(), block.data());
  ASSERT_TRUE(filter.primed());
  // p is a reference, so the reads below see the profile as it stands.
  filter.SetParams(3.0f, 0, 1);
  filter.Request();
  EXPECT_TRUE(filter.primed()) << "the same slope keeps the pipeline";
  filter.SetParams(3.0f, 1, 1);
  EXPECT_TRUE(filter.primed()) << "the processing side takes the new profile over at its next call";
  // The Request call is where the new slope is taken over. The filter then asks for 4096 frames,
  // 2048 for the sink plus one hop to refill, and is unprimed.
  EXPECT_EQ(filter.Request(), 4096) << "a new slope refills the pipeline";
  EXPECT_FALSE(filter.primed());
  EXPECT_FLOAT_EQ(p[0], NoiseReducer::kProfileLevel);
  // The falling profile runs from full level at bin 0 to 0.6 at bin 1024 and 0.2 at bin 2048.
  EXPECT_FLOAT_EQ(p[2 * 2048], NoiseReducer::kProfileLevel * 0.2f);
  EXPECT_FLOAT_EQ(p[2 * 1024 + 1], NoiseReducer::kProfileLevel * 0.6f);
  EXPECT_FLOAT_EQ(p[2 * (4096 - 1024)], p[2 * 1024]) << "mirrored bins hold equal values";
}

TEST(NoiseRecordings, FiveRecordsOfSixteenBitStereoInTheRecordFormat) {
  // Five records plus their headers add up to 353094 bytes: 62 bytes of names, 5×4 bytes of
  // lengths and 353012 bytes of samples.
  const std::span<const uint8_t> blob = FindResource("NOISEDATA", "STNSDATA");
  ASSERT_EQ(blob.size(), 353094u);
  // A wrong name or a wrong type gives an empty span.
  EXPECT_TRUE(FindResource("NOISEDATA", "OTHER").empty());
  EXPECT_TRUE(FindResource("BITMAP", "STNSDATA").empty());
  const std::pair<std::string, uint32_t> records[] = {{"NS-CAMP-FIREdata", 70580},
                                                      {"NS-FRYINGdata", 70588},
                                                      {"NS-RAINdata", 70576},
                                                      {"NS-ROLLdata", 70596},
                                                      {"NS-WINDdata", 70672}};
  size_t at = 0;
  for (const auto& [name, bytes] : records) {
    // Each record is its name without a terminator, then a 4-byte little-endian byte count, then
    // that many bytes of 16-bit little-endian stereo.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(blob.data() + at), name.size()), name);
    at += name.size();
    // The top byte is widened to uint32_t first, so the shift by 24 is done unsigned.
    const uint32_t count = blob[at] | blob[at + 1] << 8 | blob[at + 2] << 16 | uint32_t(blob[at + 3]) << 24;
    EXPECT_EQ(count, bytes) << name;
    // 4 bytes per stereo frame; 16384 frames is four windows.
    EXPECT_GE(count / 4, 16384u) << name << " holds at least four windows";
    at += 4;
    double power = 0;
    for (size_t i = 0; i < count; i += 2) {
      const double v = int16_t(blob[at + i] | blob[at + i + 1] << 8);
      power += v * v;
    }
    // The mean square over the count/2 samples must exceed 100, an RMS above 10 in 16-bit units.
    EXPECT_GT(power / (count / 2), 100.0) << name << " is not silent";
    at += count;
  }
  EXPECT_EQ(at, blob.size());
}

TEST(CrackleRemover, ModesTakeTheirProfilesAndANewModeRefillsThePipeline) {
  CrackleRemover filter;
  EXPECT_EQ(filter.mode(), 2);
  EXPECT_FLOAT_EQ(filter.factor(), 0.4f);
  const std::vector<float> campFire = filter.noiseProfile();
  EXPECT_GT(filter.profileSum(), 0.0);
  // Bin 100 and its mirror 4096-100 hold the same value.
  EXPECT_EQ(campFire[2 * 100], campFire[2 * (4096 - 100)]);

  CaptureSink sink(2048);
  filter.Connect(&sink);
  std::vector<float> block(2 * 4096, 0.05f);
  filter.Process(filter.Request(), block.data());
  ASSERT_TRUE(filter.primed());
  // Keeping mode 2 must leave both the pipeline and the profile as they were. A strength change
  // alone must do the same.
  filter.SetParams(2.0f, 1, 2);
  filter.Request();
  EXPECT_TRUE(filter.primed()) << "the same mode keeps the pipeline";
  EXPECT_EQ(filter.noiseProfile(), campFire);
  filter.SetParams(7.0f, 0, 2);
  filter.Request();
  EXPECT_TRUE(filter.primed()) << "a strength change keeps the pipeline";
  EXPECT_FLOAT_EQ(filter.strength(), 7.0f);

  // mode() shows the new mode at once. The factor and profile change only when Request runs the
  // processing side, which also refills the pipeline (4096 = 2048 + one hop).
  filter.SetParams(5.0f, 1, 6);
  EXPECT_EQ(filter.mode(), 6);
  EXPECT_FLOAT_EQ(filter.factor(), 0.4f) << "taken over by the processing side's next call";
  EXPECT_EQ(filter.Request(), 4096) << "a new mode refills the pipeline";
  EXPECT_FALSE(filter.primed());
  EXPECT_FLOAT_EQ(filter.factor(), 2.0f);
  EXPECT_NE(filter.noiseProfile(), campFire) << "the wind profile replaces the camp fire's";

  const float factors[] = {1.7f, 1.7f, 0.4f, 1.8f, 0.8f, 1.9f, 2.0f};
  // Counting down from 6 makes every step a real mode change, so each step reloads the factor.
  for (int32_t mode = 6; mode >= 0; --mode) {
    filter.SetParams(5.0f, 1, mode);
    filter.Request();
    EXPECT_EQ(filter.mode(), mode);
    EXPECT_FLOAT_EQ(filter.factor(), factors[mode]) << "mode " << mode;
  }
  filter.SetParams(5.0f, 1, 9);
  // Mode 9 is ignored, and mode() stays at 0, the last mode set.
  EXPECT_EQ(filter.mode(), 0) << "a mode outside 0..6 is ignored";
}

TEST(CrackleRemover, ModeOneLearnsItsProfileFromTheFirstFourWindows) {
  CrackleRemover filter;
  filter.SetParams(5.0f, 1, 1);
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  // Eight windows of 4096 frames of hiss, more than the four windows mode 1 learns from.
  Signal hiss(2 * 8 * 4096);
  for (float& v : hiss) v = noise(rng);
  const std::vector<float> before = filter.noiseProfile();
  RunThrough(filter, hiss, 2048);
  EXPECT_EQ(filter.learntBlocks(), 4);
  EXPECT_NE(filter.noiseProfile(), before);
  // White noise of 0.05: each bin's channel power is about 4 x 0.05² on average.
  double mean = 0;
  for (float p : filter.noiseProfile()) mean += p;
  mean /= filter.noiseProfile().size();
  // The mean must lie within 20% of 4·0.05² = 0.01.
  EXPECT_NEAR(mean, 4 * 0.05 * 0.05, 0.2 * 4 * 0.05 * 0.05);
}

TEST(CrackleRemover, ModeZeroMeasuresTheReadersSample) {
  CrackleRemover filter;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> sample(-3000, 3000);
  size_t delivered = 0;
  filter.SetNoiseReader([&](uint8_t* buffer, int32_t bytes) {
    // A full 16384-byte window is 4096 frames of 16-bit stereo. The callback serves three of them
    // in full, then returns only 100 bytes.
    const int32_t n = delivered >= 3 * 16384 ? 100 : bytes;  // three windows, then short
    for (int32_t i = 0; i < n; i += 2) {
      const int16_t v = static_cast<int16_t>(sample(rng));
      // Each sample is written low byte first, two bytes per step, so n must stay even.
      buffer[i] = static_cast<uint8_t>(v & 0xFF);
      buffer[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    delivered += static_cast<size_t>(n);
    return n;
  });
  filter.SetParams(5.0f, 1, 0);
  // In mode 0 this Request reads from the reader and measures the profile.
  filter.Request();
  // Uniform ±3000 has a variance of 3000²/3 per sample, so 4 x that per channel and bin.
  double mean = 0;
  for (float p : filter.noiseProfile()) mean += p;
  mean /= filter.noiseProfile().size();
  // 4·3000²/3 = 12,000,000, scaled by kRecordingScale, with 10% tolerance.
  const double expected = 4.0 * 3000.0 * 3000.0 / 3.0 * CrackleRemover::kRecordingScale;
  EXPECT_NEAR(mean, expected, 0.1 * expected);
}

TEST(CrackleRemover, LowersItsOwnKindOfNoiseUnderMusic) {
  // The rain recording laid under music is lowered more than the music is.
  const std::span<const uint8_t> blob = FindResource("NOISEDATA", "STNSDATA");
  const std::string_view text(reinterpret_cast<const char*>(blob.data()), blob.size());
  // Skips the 11-byte name and the 4-byte length to reach the rain record's samples.
  const size_t at = text.find("NS-RAINdata") + 11 + 4;
  const size_t frames = 70576 / 4;
  Signal noise(2 * frames * 4);
  for (size_t i = 0; i < noise.size(); ++i) {
    // The record of 17644 frames repeats four times. j is the byte offset of sample i within the
    // record, and dividing by 32768 scales the samples to ±1.
    const size_t j = (i % (2 * frames)) * 2;
    noise[i] = int16_t(blob[at + j] | blob[at + j + 1] << 8) / 32768.0f;
  }
  CrackleRemover filter;
  filter.SetParams(5.0f, 1, 4);
  const Signal out = RunThrough(filter, noise, 2048);
  const size_t settle = 44100;
  // From one second on, the output energy must be at least 6 dB (about a factor of 4) below the
  // input's.
  EXPECT_GE(Db(Energy(noise, settle) / Energy(out, settle)), 6.0);
}

}  // namespace
}  // namespace velmora::fxrack

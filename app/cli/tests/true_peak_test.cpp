// The true-peak meter against libebur128's own true-peak measure on generated signals,
// against the analytic peaks of sines whose samples miss their crests, and fed in
// blocks of every size.
#include <gtest/gtest.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "cli/true_peak.h"

namespace velmora::cli {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kRates[] = {8000, 44100, 48000, 96000, 192000};

// Our filter and libebur128's are both windowed sincs reaching about six input samples
// each way, so they differ only in how flat they stay towards the top of the band:
// measured, sines up to 0.375 of the rate read within 0.06 dB of each other and noise
// peaks within 0.04 dB. Closer than this the two designs cannot agree.
constexpr double kToleranceDb = 0.07;

double Decibels(double ratio) { return 20 * std::log10(ratio); }

int16_t Quantise(double value) {
  return static_cast<int16_t>(std::clamp(std::lround(value * 32768.0), -32768L, 32767L));
}

// A sine of `cycles` per sample whose crests fall `offset` radians away from the nearest
// samples, faded in over 256 samples so that the start is no step.
std::vector<double> Sine(std::size_t length, double amplitude, double cycles, double offset) {
  std::vector<double> signal(length);
  for (std::size_t i = 0; i < length; ++i) {
    const double fade = i < 256 ? 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / 256) : 1.0;
    signal[i] = amplitude * fade * std::sin(2 * kPi * cycles * static_cast<double>(i) + kPi / 2 + offset);
  }
  return signal;
}

std::vector<double> WhiteNoise(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-0.5, 0.5);
  std::vector<double> signal(length);
  for (auto& value : signal) value = uniform(random);
  return signal;
}

// Sixteen random values held for 1, 2, 4 ... samples and summed: power falls about
// 3 dB an octave. Scaled so that the loudest sample is at 0.9 of full scale.
std::vector<double> PinkNoise(std::size_t length, unsigned seed) {
  constexpr int kRows = 16;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  double rows[kRows];
  for (auto& row : rows) row = uniform(random);
  std::vector<double> signal(length);
  double loudest = 0;
  for (std::size_t i = 0; i < length; ++i) {
    double sum = uniform(random);
    for (int row = 0; row < kRows; ++row) {
      if (i % (std::size_t{1} << row) == 0) rows[row] = uniform(random);
      sum += rows[row];
    }
    signal[i] = sum;
    loudest = std::max(loudest, std::abs(sum));
  }
  for (auto& value : signal) value *= 0.9 / loudest;
  return signal;
}

// Full scale for 8 samples, then the most negative value for 8: steps as hard as 16 bits go.
std::vector<double> Square(std::size_t length) {
  std::vector<double> signal(length);
  for (std::size_t i = 0; i < length; ++i) signal[i] = (i / 8) % 2 == 0 ? 1.0 : -1.0;
  return signal;
}

// A 997 Hz sine at twice full scale, clipped by the conversion to 16 bits.
std::vector<double> ClippedSine(std::size_t length, int rate) {
  std::vector<double> signal(length);
  for (std::size_t i = 0; i < length; ++i) signal[i] = 2.0 * std::sin(2 * kPi * 997.0 * static_cast<double>(i) / rate);
  return signal;
}

std::vector<double> Impulse(std::size_t length) {
  std::vector<double> signal(length, 0.0);
  signal[length / 2] = 0.5;
  return signal;
}

// Interleaves `loud` into channel `loudChannel` and `quiet` into every other one.
std::vector<int16_t> Interleave(const std::vector<double>& loud, const std::vector<double>& quiet, int channels,
                                int loudChannel) {
  std::vector<int16_t> pcm;
  pcm.reserve(loud.size() * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < loud.size(); ++i)
    for (int channel = 0; channel < channels; ++channel)
      pcm.push_back(Quantise(channel == loudChannel ? loud[i] : quiet[i]));
  return pcm;
}

double LibraryTruePeak(const std::vector<int16_t>& pcm, int channels, int rate) {
  ebur128_state* state =
      ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK);
  EXPECT_NE(state, nullptr);
  if (!state) return -1;
  EXPECT_EQ(ebur128_add_frames_short(state, pcm.data(), pcm.size() / static_cast<std::size_t>(channels)),
            EBUR128_SUCCESS);
  double peak = 0;
  for (int channel = 0; channel < channels; ++channel) {
    double channelPeak = 0;
    EXPECT_EQ(ebur128_true_peak(state, static_cast<unsigned>(channel), &channelPeak), EBUR128_SUCCESS);
    peak = std::max(peak, channelPeak);
  }
  ebur128_destroy(&state);
  return peak;
}

double OurTruePeak(const std::vector<int16_t>& pcm, int channels, int rate, std::size_t block = 0) {
  TruePeakMeter meter;
  const std::size_t frames = pcm.size() / static_cast<std::size_t>(channels);
  if (block == 0) block = frames;
  for (std::size_t first = 0; first < frames; first += block)
    meter.Add(pcm.data() + first * static_cast<std::size_t>(channels), std::min(block, frames - first), channels,
              rate);
  return meter.Peak();
}

double SamplePeak(const std::vector<int16_t>& pcm) {
  int loudest = 0;
  for (int16_t sample : pcm) loudest = std::max(loudest, std::abs(int{sample}));
  return loudest / 32768.0;
}

struct SignalCase {
  std::string name;
  // Loud and quiet channel contents for a rate; two seconds long.
  std::vector<double> (*loud)(int rate);
  std::vector<double> (*quiet)(int rate);
};

std::size_t TwoSeconds(int rate) { return static_cast<std::size_t>(rate) * 2; }

const SignalCase kSignals[] = {
    {"white noise", [](int rate) { return WhiteNoise(TwoSeconds(rate), 1); },
     [](int rate) { return WhiteNoise(TwoSeconds(rate), 2); }},
    {"pink noise", [](int rate) { return PinkNoise(TwoSeconds(rate), 3); },
     [](int rate) {
       auto quiet = PinkNoise(TwoSeconds(rate), 4);
       for (auto& value : quiet) value *= 0.5;
       return quiet;
     }},
    {"quarter-rate sine, crests between samples",
     [](int rate) { return Sine(TwoSeconds(rate), 0.5, 0.25, kPi / 4); },
     [](int rate) { return Sine(TwoSeconds(rate), 0.25, 0.25, 0.0); }},
    {"sine at 3/8 of the rate", [](int rate) { return Sine(TwoSeconds(rate), 0.5, 0.375, kPi / 8); },
     [](int rate) { return Sine(TwoSeconds(rate), 0.25, 0.375, 0.0); }},
    {"full-scale square", [](int rate) { return Square(TwoSeconds(rate)); },
     [](int rate) { return WhiteNoise(TwoSeconds(rate), 5); }},
    {"clipped sine", [](int rate) { return ClippedSine(TwoSeconds(rate), rate); },
     [](int rate) { return Sine(TwoSeconds(rate), 0.25, 0.1, 0.0); }},
    {"single impulse", [](int rate) { return Impulse(TwoSeconds(rate)); },
     [](int rate) { return std::vector<double>(TwoSeconds(rate), 0.0); }},
    {"silence", [](int rate) { return std::vector<double>(TwoSeconds(rate), 0.0); },
     [](int rate) { return std::vector<double>(TwoSeconds(rate), 0.0); }},
};

TEST(TruePeakMeter, AgreesWithLibebur128OnEverySignalRateAndLayout) {
  for (const SignalCase& signal : kSignals) {
    for (int rate : kRates) {
      const std::vector<double> loud = signal.loud(rate);
      const std::vector<double> quiet = signal.quiet(rate);
      // Mono, then stereo with the louder signal in the left and then the right channel.
      const struct {
        int channels;
        int loudChannel;
      } layouts[] = {{1, 0}, {2, 0}, {2, 1}};
      for (const auto& layout : layouts) {
        const std::vector<int16_t> pcm = Interleave(loud, quiet, layout.channels, layout.loudChannel);
        const double ours = OurTruePeak(pcm, layout.channels, rate);
        const double theirs = LibraryTruePeak(pcm, layout.channels, rate);
        const std::string where = signal.name + " at " + std::to_string(rate) + " Hz, " +
                                  std::to_string(layout.channels) + " channel(s), loud channel " +
                                  std::to_string(layout.loudChannel) + ": ours " + std::to_string(ours) +
                                  ", libebur128 " + std::to_string(theirs);
        if (theirs == 0) {
          EXPECT_EQ(ours, 0.0) << where;
          continue;
        }
        EXPECT_GE(ours, SamplePeak(pcm)) << where;
        if (rate >= 192000) {
          // Neither oversamples there: the peak is the loudest sample, exactly.
          EXPECT_EQ(ours, SamplePeak(pcm)) << where;
          EXPECT_EQ(ours, theirs) << where;
        } else {
          EXPECT_NEAR(Decibels(ours / theirs), 0.0, kToleranceDb) << where;
        }
      }
    }
  }
}

TEST(TruePeakMeter, FindsTheCrestsOfSinesBetweenTheirSamples) {
  struct SineCase {
    double cycles;   // per sample
    double offset;   // of the crests from the nearest sample, radians
    double sampleDb; // where the samples alone put the peak
    double lowestDb; // the least our filter may read at 4x (its gain at that frequency)
  };
  // At a quarter of the rate with crests midway, every sample is at 0.707 of the crest;
  // at 3/8 of the rate the oversampled grid hits the crest, and our 4x filter's own gain
  // there is -0.25 dB (12 taps a phase cannot stay flat that close to the top).
  const SineCase cases[] = {{0.25, kPi / 4, -3.01, -0.05}, {0.375, kPi / 8, -0.69, -0.30}};
  constexpr double kAmplitude = 0.5;
  for (const SineCase& sine : cases) {
    for (int rate : {8000, 44100, 48000, 96000}) {
      const std::vector<double> signal = Sine(TwoSeconds(rate), kAmplitude, sine.cycles, sine.offset);
      const std::vector<int16_t> pcm = Interleave(signal, signal, 1, 0);
      const double ours = OurTruePeak(pcm, 1, rate);
      const std::string where = std::to_string(sine.cycles) + " cycles a sample at " + std::to_string(rate) +
                                " Hz: read " + std::to_string(Decibels(ours / kAmplitude)) + " dB";
      EXPECT_NEAR(Decibels(SamplePeak(pcm) / kAmplitude), sine.sampleDb, 0.01) << where;
      EXPECT_LE(Decibels(ours / kAmplitude), 0.05) << where;
      EXPECT_GE(Decibels(ours / kAmplitude), rate < 96000 ? sine.lowestDb : -0.05) << where;
    }
  }
}

TEST(TruePeakMeter, HowTheStreamIsCutNeverChangesThePeak) {
  for (int rate : {44100, 96000, 192000}) {
    for (int channels : {1, 2, 3}) {
      const std::vector<double> noise = WhiteNoise(TwoSeconds(rate) / 4, 7);
      std::vector<double> quiet = PinkNoise(noise.size(), 8);
      // Loud first, then quiet, so that blocks too quiet to matter are passed over too.
      for (std::size_t i = noise.size() / 3; i < noise.size(); ++i) quiet[i] *= 0.1;
      std::vector<double> loud = noise;
      for (std::size_t i = noise.size() / 3; i < noise.size(); ++i) loud[i] = quiet[i];
      const std::vector<int16_t> pcm = Interleave(loud, quiet, channels, channels - 1);
      const double whole = OurTruePeak(pcm, channels, rate);
      EXPECT_GT(whole, 0.0);
      for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{1023}, std::size_t{1025},
                                std::size_t{4410}}) {
        EXPECT_EQ(OurTruePeak(pcm, channels, rate, block), whole)
            << rate << " Hz, " << channels << " channels, blocks of " << block;
      }
    }
  }
}

TEST(TruePeakMeter, StartsAtZeroAndIgnoresEmptyOrInvalidBlocks) {
  TruePeakMeter meter;
  EXPECT_EQ(meter.Peak(), 0.0);
  const int16_t samples[] = {16384, -8192};
  meter.Add(samples, 0, 2, 44100);
  meter.Add(nullptr, 1, 2, 44100);
  meter.Add(samples, 1, 0, 44100);
  meter.Add(samples, 1, 2, 0);
  EXPECT_EQ(meter.Peak(), 0.0);
  meter.Add(samples, 1, 2, 44100);
  EXPECT_EQ(meter.Peak(), 0.5);
}

TEST(TruePeakMeter, ANewLayoutRestartsTheFilterAndKeepsThePeak) {
  const std::vector<double> loudSine = Sine(48000, 0.8, 0.25, kPi / 4);
  const std::vector<double> quietSine = Sine(48000, 0.2, 0.25, kPi / 4);
  const std::vector<int16_t> loudMono = Interleave(loudSine, loudSine, 1, 0);
  const std::vector<int16_t> quietStereo = Interleave(quietSine, quietSine, 2, 0);
  const double loudAlone = OurTruePeak(loudMono, 1, 48000);
  const double quietAlone = OurTruePeak(quietStereo, 2, 96000);
  ASSERT_GT(loudAlone, quietAlone);

  TruePeakMeter loudFirst;
  loudFirst.Add(loudMono.data(), loudMono.size(), 1, 48000);
  loudFirst.Add(quietStereo.data(), quietStereo.size() / 2, 2, 96000);
  EXPECT_EQ(loudFirst.Peak(), loudAlone);

  TruePeakMeter quietFirst;
  quietFirst.Add(quietStereo.data(), quietStereo.size() / 2, 2, 96000);
  EXPECT_EQ(quietFirst.Peak(), quietAlone);
  quietFirst.Add(loudMono.data(), loudMono.size(), 1, 48000);
  EXPECT_EQ(quietFirst.Peak(), loudAlone);
}

}  // namespace
}  // namespace velmora::cli

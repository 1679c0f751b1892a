// Throughput of every fxrack effect on one core: pushes 30 s of stereo noise through each
// effect in blocks of 1024 frames into a sink that only counts, and prints the processor
// time spent and the speed in x real time.
//   fxrack_effects_bench [seconds of audio per effect] [effect name filter]
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/node.h"
#include "effects/auto_panner.h"
#include "effects/auto_wah.h"
#include "effects/chorus.h"
#include "effects/compander.h"
#include "effects/delay.h"
#include "effects/distortion.h"
#include "effects/envelope.h"
#include "effects/equalizer_set.h"
#include "effects/flanger.h"
#include "effects/hall.h"
#include "effects/limiter.h"
#include "effects/master_volume.h"
#include "effects/pitch.h"
#include "effects/resonator.h"
#include "effects/band_spectrum_analyser.h"
#include "effects/stereo_delay.h"
#include "effects/stereo_width.h"
#include "effects/thirty_two_band_equalizer.h"
#include "effects/tremolo.h"
#include "effects/varispeed.h"
#include "effects/volume_pan.h"

using namespace velmora::fxrack;

namespace {

// Frames per block: the sink asks for this many, and the driving loop falls back to it whenever an
// effect's Request gives zero or less.
constexpr int32_t kBlock = 1024;

// Last stage of each chain: it adds every block's frame count to received and keeps its first
// sample in last, so the effect's output is read but no other work is added to the measured time.
class CountingSink : public ProcessingObject {
 public:
  int32_t Request() override { return kBlock; }
  int32_t Process(int32_t frames, float* buffer) override {
    received += frames;
    last = buffer[0];
    return frames;
  }
  int64_t received = 0;
  float last = 0;
};

// Processor time of the calling thread alone, as seconds plus nanoseconds, so sleeping and other
// threads do not count towards an effect's figure.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One benchmark row: name is printed and matched against the filter, and make builds a fresh
// effect for that row.
struct Case {
  const char* name;
  std::function<std::unique_ptr<ProcessingObject>()> make;
};

// Creates a default T and runs setup on it before handing it back as a ProcessingObject, so each
// case can state its settings inline.
template <typename T>
std::unique_ptr<ProcessingObject> Configured(const std::function<void(T&)>& setup) {
  auto effect = std::make_unique<T>();
  setup(*effect);
  return effect;
}

}  // namespace

int main(int argc, char** argv) {
  // A first argument that is not a number reads as 0, so no frames are pushed.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  // An empty filter keeps every case.
  const char* filter = argc > 2 ? argv[2] : "";
  // Four seconds of interleaved stereo at 44100 Hz (352800 floats), replayed in a loop for as long
  // as each effect runs.
  std::vector<float> noise(2 * 44100 * 4);
  // A fixed seed gives every run and every effect the same input.
  std::mt19937 random(1);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  for (float& v : noise) v = dist(random);

  const std::vector<Case> cases = {
      {"Flanger", [] { return Configured<Flanger>([](Flanger& e) { e.SetParam(5, 0.7f, 0.5f, 0.7f); }); }},
      {"Chorus", [] { return Configured<Chorus>([](Chorus& e) { e.SetParam(20, 0.5f, 0.7f); }); }},
      {"Delay", [] { return std::make_unique<Delay>(); }},
      {"StereoDelay", [] { return std::make_unique<StereoDelay>(); }},
      {"Hall", [] { return Configured<Hall>([](Hall& e) { e.SetParam(2000, 0.8f, 0.4f); }); }},
      {"Compander", [] { return Configured<Compander>([](Compander& e) { e.SetParam(0.3f, 2); }); }},
      {"Limiter", [] { return Configured<Limiter>([](Limiter& e) { e.SetParam(0.3f); }); }},
      {"EQSet", [] { return Configured<EqualizerSet>([](EqualizerSet& e) { e.SetLevels(3, -6, 4); }); }},
      {"C32BandEQ", [] {
         return Configured<ThirtyTwoBandEqualizer>([](ThirtyTwoBandEqualizer& e) {
           std::array<float, 32> gains;
           // Gains cycle through 0.5 to 0.8 in steps of 0.05; for example, band 9 gets 0.5 + 0.05
           // × (9 % 7) = 0.6.
           for (size_t b = 0; b < 32; ++b) gains[b] = 0.5f + 0.05f * static_cast<float>(b % 7);
           e.SetGains(gains);
         });
       }},
      {"Resonator", [] { return std::make_unique<Resonator>(); }},
      {"AutoWah", [] { return std::make_unique<AutoWah>(); }},
      {"Tremolo", [] { return std::make_unique<Tremolo>(); }},
      {"Panner", [] { return std::make_unique<AutoPanner>(); }},
      {"VolPan", [] { return Configured<VolumePan>([](VolumePan& e) { e.SetParam(0.8f, 0.3f); }); }},
      {"Spatial", [] { return Configured<StereoWidth>([](StereoWidth& e) { e.SetParam(1.5f); }); }},
      {"Distortion", [] { return std::make_unique<Distortion>(); }},
      {"MasterVolume", [] { return Configured<MasterVolume>([](MasterVolume& e) { e.SetVolume(0.7f, 0.9f); }); }},
      {"ADSR", [] {
         // The last argument is a period of 44100 frames, one second at 44.1 kHz.
         return Configured<Envelope>([](Envelope& e) { e.SetParam(1.5f, 0.7f, 0.05f, 0.2f, 0.25f, 44100); });
       }},
      {"QuickPitch", [] { return Configured<Varispeed>([](Varispeed& e) { e.SetParam(150); }); }},
      {"Pitch", [] { return Configured<Pitch>([](Pitch& e) { e.SetParam(150); }); }},
      {"Spektrum", [] { return std::make_unique<SpectrumAnalyser>(); }},
  };

  std::printf("%-14s %10s %12s\n", "effect", "cpu s", "x real time");
  std::vector<float> block(2 * kBlock);
  // Frames to push per effect: 30 s × 44100 = 1323000 by default.
  const int64_t total = static_cast<int64_t>(seconds * 44100);
  for (const Case& c : cases) {
    // Substring match, so "EQ" selects both EQSet and C32BandEQ.
    if (*filter && std::strstr(c.name, filter) == nullptr) continue;
    std::unique_ptr<ProcessingObject> effect = c.make();
    CountingSink sink;
    // Connected before any block is pushed, so each Process passes its output on to the sink.
    effect->Connect(&sink);
    const size_t noiseFrames = noise.size() / 2;
    int64_t pushed = 0;
    size_t at = 0;
    const double start = ThreadSeconds();
    // The check comes before each block, so pushed can pass total by up to one block.
    while (pushed < total) {
      // The source side: what the effect asks for, read from the noise, pushed.
      const int32_t wanted = effect->Request();
      const size_t n = static_cast<size_t>(wanted > 0 ? wanted : kBlock);
      block.resize(2 * n);
      for (size_t i = 0; i < n; ++i) {
        block[2 * i] = noise[2 * at];
        block[2 * i + 1] = noise[2 * at + 1];
        // Wraps at 176400 frames, so long runs repeat the noise.
        at = (at + 1) % noiseFrames;
      }
      effect->Process(static_cast<int32_t>(n), block.data());
      pushed += static_cast<int64_t>(n);
    }
    const double spent = ThreadSeconds() - start;
    // Based on the frames actually pushed; for example, 30 s of audio in 0.1 s of processor time
    // prints 300.
    const double audio = static_cast<double>(pushed) / 44100.0;
    std::printf("%-14s %10.3f %12.0f\n", c.name, spent, audio / spent);
  }
  return 0;
}

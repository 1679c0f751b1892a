// Setters and getters on the caller's thread while a feeding thread pushes blocks: the
// effects that hand work between the two (new equaliser taps, a new hall time, the
// meters and the spectrum history) must stay consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "effects/hall.h"
#include "effects/master_volume.h"
#include "effects/pitch.h"
#include "effects/band_spectrum_analyser.h"
#include "effects/thirty_two_band_equalizer.h"
#include "effects_support.h"
#include "fxrack.h"

namespace velmora::fxrack {
namespace {

using testing::Noise;

// Pushes blocks through `first` (a chain ending in a sink) on a thread of its own until
// `stop`; returns the number of blocks pushed.
class Feeder {
 public:
  explicit Feeder(ProcessingObject& first) : first_(first) {
    thread_ = std::thread([this] {
      const std::vector<float> noise = Noise(512, 0.8f);
      std::vector<float> block;
      while (!stop_.load()) {
        block = noise;
        first_.Request();
        first_.Process(512, block.data());
        for (float v : block) finite_ = finite_ && std::isfinite(v);
        blocks_.fetch_add(1);
      }
    });
  }
  ~Feeder() { Stop(); }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  int blocks() const { return blocks_.load(); }
  bool finite() const { return finite_; }
  void WaitForBlocks(int count) const {
    while (blocks_.load() < count) std::this_thread::yield();
  }

 private:
  ProcessingObject& first_;
  std::atomic<bool> stop_{false};
  std::atomic<int> blocks_{0};
  bool finite_ = true;
  std::thread thread_;
};

TEST(EffectThreads, SettersAndMetersWhileAThreadProcesses) {
  ThirtyTwoBandEqualizer eq;
  Hall hall;
  Pitch pitch;
  MasterVolume master;
  SpectrumAnalyser analyser;
  eq.Connect(&hall);
  hall.Connect(&pitch);
  pitch.Connect(&master);
  master.Connect(&analyser);
  // The end of the chain keeps nothing: only the effects' own state matters.
  class Discard : public ProcessingObject {
   public:
    int32_t Request() override { return 512; }
    int32_t Process(int32_t frames, float*) override { return frames; }
  } discard;
  analyser.Connect(&discard);

  Feeder feeder(eq);
  feeder.WaitForBlocks(2);
  float row[64];
  for (int round = 0; round < 200; ++round) {
    std::array<float, 32> gains;
    for (size_t b = 0; b < 32; ++b) gains[b] = float((round + b) % 5) * 0.25f;
    eq.SetGains(gains);
    ASSERT_EQ(Hall_SetParam(&hall, 500 + round * 10, 0.7f, 0.3f), 0);
    ASSERT_EQ(Pitch_SetParam(&pitch, 50 + round), 0);
    ASSERT_EQ(MasterVolume_SetVol(&master, 0.5f, 0.25f), 0);
    ASSERT_EQ(Spektrum_GetData(&analyser, row, round % 50), 0);
    for (float v : row) ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
    EXPECT_LE(MasterVolume_GetLevel(&master, 0, round % 50), 32768);
    std::this_thread::yield();
  }
  const int before = feeder.blocks();
  feeder.WaitForBlocks(before + 2);
  feeder.Stop();
  EXPECT_TRUE(feeder.finite());
  EXPECT_GT(MasterVolume_GetLevel(&master, 0, 0), 0) << "the meter saw the last blocks";
}

}  // namespace
}  // namespace velmora::fxrack

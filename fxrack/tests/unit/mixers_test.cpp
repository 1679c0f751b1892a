/*
 * Tests for the block mixers and the splitter. A Mixer takes its block size from the sink below
 * it, waits until every input has delivered a block, then sums the inputs by level and pan into a
 * fresh block and pushes it down. The input whose delivery completes the block gets the pushed
 * frame count back, and the others get 0. ThreeBusMixer sends each input to three buses with a
 * level per bus, keeps a per-bus peak history and records the output position at its first block.
 * Feeding threads meet at each block, and a stop published through StopScope releases a waiting
 * input. SignalSplitter asks all three outputs, takes the smallest wish and copies each block to
 * every output.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "block_recorder.h"
#include "core/feeding_thread.h"
#include "core/globals.h"
#include "core/result.h"
#include "mixers/mixer.h"
#include "mixers/signal_splitter.h"
#include "mixers/three_bus_mixer.h"

namespace velmora::fxrack {
namespace {

using namespace std::chrono_literals;
using testing::BlockRecorder;
using testing::EventuallyTrue;

// Builds an interleaved stereo block with every frame set to the same left and right values.
std::vector<float> Block(int32_t frames, float left, float right) {
  std::vector<float> b(2 * static_cast<size_t>(frames));
  for (int32_t j = 0; j < frames; ++j) {
    b[2 * j] = left;
    b[2 * j + 1] = right;
  }
  return b;
}

TEST(Mixer, NothingGoesDownUntilEveryInputHasDelivered) {
  Mixer mixer;
  BlockRecorder sink(64);
  mixer.Connect(&sink);
  MixerInput* a = mixer.AddInput();
  MixerInput* b = mixer.AddInput();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Request(), 64) << "the block size comes from below";
  EXPECT_EQ(b->Request(), 64);
  std::vector<float> blockA = Block(64, 0.25f, 0.5f);
  std::vector<float> blockB = Block(64, 0.125f, -0.5f);
  EXPECT_EQ(a->Process(64, blockA.data()), 0);
  EXPECT_EQ(sink.frames(), 0u) << "b has not delivered";
  // b's delivery is the last one missing, so its call pushes the summed block and returns its
  // size.
  EXPECT_EQ(b->Process(64, blockB.data()), 64) << "b completes the block and pushes it";
  ASSERT_EQ(sink.blocks(), (std::vector<int32_t>{64}));
  const std::vector<float> sum = sink.samples();
  EXPECT_FLOAT_EQ(sum[0], 0.5f * 0.25f + 0.5f * 0.125f) << "levels start at 0.5";
  // The right channel cancels: 0.5 * 0.5 - 0.5 * 0.5 = 0.
  EXPECT_FLOAT_EQ(sum[1], 0.5f * 0.5f - 0.5f * 0.5f);
}

TEST(Mixer, PanTurnsDownTheFarSide) {
  struct Case {
    float level, pan, left, right;
  };
  // The near side keeps the level and the far side gets level times (1 - |pan|). For example,
  // level 0.8 at pan 0.5 gives left 0.8 * 0.5 = 0.4, and pan -0.25 gives right 0.8 * 0.75 = 0.6.
  for (const Case c : {Case{1.0f, -1.0f, 1.0f, 0.0f}, Case{1.0f, 1.0f, 0.0f, 1.0f},
                       Case{0.8f, 0.5f, 0.4f, 0.8f}, Case{0.8f, -0.25f, 0.8f, 0.6f},
                       Case{0.0f, 0.0f, 0.0f, 0.0f}}) {
    Mixer mixer;
    BlockRecorder sink(16);
    mixer.Connect(&sink);
    MixerInput* in = mixer.AddInput();
    ASSERT_EQ(mixer.SetInput(0, c.level, c.pan), FXRACK_OK);
    ASSERT_EQ(in->Request(), 16);
    std::vector<float> block = Block(16, 1.0f, 1.0f);
    ASSERT_EQ(in->Process(16, block.data()), 16);
    const std::vector<float> out = sink.samples();
    // Samples 30 and 31 are the last of the 16 frames.
    EXPECT_FLOAT_EQ(out[30], c.left) << "level " << c.level << " pan " << c.pan;
    EXPECT_FLOAT_EQ(out[31], c.right) << "level " << c.level << " pan " << c.pan;
  }
}

TEST(Mixer, EveryBlockStartsFromSilence) {
  Mixer mixer;
  BlockRecorder sink(8);
  mixer.Connect(&sink);
  MixerInput* in = mixer.AddInput();
  ASSERT_EQ(in->Request(), 8);
  std::vector<float> loud = Block(8, 1.0f, 1.0f);
  ASSERT_EQ(in->Process(8, loud.data()), 8);
  std::vector<float> shortBlock = Block(3, 1.0f, 1.0f);
  // Only 3 frames were delivered, yet the pushed block still has the full 8 frames, and frames 3
  // to 7 must be zero.
  ASSERT_EQ(in->Process(3, shortBlock.data()), 8) << "the sum is a whole block";
  mixer.SetInput(0, 0.0f, 0.0f);
  ASSERT_EQ(in->Process(8, loud.data()), 8);
  const std::vector<float> out = sink.samples();
  // Three pushed blocks of 8 frames each make 24 frames.
  ASSERT_EQ(out.size(), 2u * 24);
  for (size_t j = 8; j < 24; ++j) {
    // The short block gives 0.5 (level 0.5 times 1.0) in frames 8 to 10 and silence in 11 to 15.
    // The level-0 block gives silence in frames 16 to 23.
    const float want = j < 11 ? 0.5f : 0.0f;
    EXPECT_EQ(out[2 * j], want) << "frame " << j << ": nothing of the earlier block stays";
  }
}

TEST(Mixer, InputLimitsAndParameters) {
  Mixer mixer;
  // kMaxInputs is 50, so indices 0 to 49 are valid for SetInput.
  for (size_t i = 0; i < Mixer::kMaxInputs; ++i) ASSERT_NE(mixer.AddInput(), nullptr) << i;
  EXPECT_EQ(mixer.AddInput(), nullptr) << "the 51st input";
  EXPECT_EQ(mixer.SetInput(50, 1, 0), FXRACK_INVALID_ARGUMENT);
  EXPECT_EQ(mixer.SetInput(-1, 1, 0), FXRACK_INVALID_ARGUMENT);
  EXPECT_EQ(mixer.SetInput(49, 1, 0), FXRACK_OK);
  // The mixer owns its inputs, so callers must not delete them; Clear removes them all.
  EXPECT_FALSE(mixer.input(0)->DestroyableByCaller());
  mixer.Clear();
  EXPECT_EQ(mixer.input(0), nullptr);
  EXPECT_NE(mixer.AddInput(), nullptr) << "a cleared mixer takes inputs again";

  ThreeBusMixer three;
  for (size_t i = 0; i < ThreeBusMixer::kMaxInputs; ++i) ASSERT_NE(three.AddInput(), nullptr);
  EXPECT_EQ(three.AddInput(), nullptr) << "the 71st input";
}

TEST(Mixer, WithoutNextTheBlockIsDroppedAndTheInputsGoOn) {
  Mixer mixer;
  BlockRecorder sink(32);
  mixer.Connect(&sink);
  MixerInput* in = mixer.AddInput();
  ASSERT_EQ(in->Request(), 32);
  // Disconnecting after the request makes the mixer drop the completed block instead of pushing
  // it.
  mixer.Connect(nullptr);
  std::vector<float> block = Block(32, 0.5f, 0.5f);
  EXPECT_EQ(in->Process(32, block.data()), 0);
  // A second call also returns 0 at once, so the input is not left waiting on the dropped block.
  EXPECT_EQ(in->Process(32, block.data()), 0) << "the input was released";
  EXPECT_EQ(sink.frames(), 0u);
}

TEST(Mixer, FeedingThreadsMeetAtEachBlockAndTheStartIsRecorded) {
  // The output position set before the first block is what StartPosition must report.
  SetOutputPosition(777);
  Mixer mixer;
  BlockRecorder sink(128);
  mixer.Connect(&sink);
  MixerInput* a = mixer.AddInput();
  MixerInput* b = mixer.AddInput();
  constexpr int kBlocks = 200;
  std::atomic<int> aDelivered{0}, bDelivered{0};
  auto feed = [&](MixerInput* in, float value, std::atomic<int>& delivered,
                  std::atomic<int>& other) {
    std::vector<float> block;
    for (int k = 0; k < kBlocks; ++k) {
      const int32_t n = in->Request();
      block = Block(n, value, value);
      in->Process(n, block.data());
      ++delivered;
      // No input runs more than one block ahead of the other (the other's count, taken
      // after its Process returns, may lag one more).
      EXPECT_LE(delivered - other, 2);
    }
  };
  std::thread ta(feed, a, 0.5f, std::ref(aDelivered), std::ref(bDelivered));
  std::thread tb(feed, b, 0.25f, std::ref(bDelivered), std::ref(aDelivered));
  ta.join();
  tb.join();
  EXPECT_EQ(mixer.StartPosition(), 777);
  const std::vector<float> out = sink.samples();
  ASSERT_EQ(out.size(), 2u * 128 * kBlocks);
  // Every sample is 0.5 * 0.5 + 0.5 * 0.25 = 0.375, so no block mixed values from different
  // rounds.
  for (float v : out) ASSERT_FLOAT_EQ(v, 0.375f);
  mixer.Clear();
  EXPECT_EQ(mixer.StartPosition(), 0);
}

TEST(Mixer, AStopRequestReleasesAnInputWaitingForTheOthers) {
  Mixer mixer;
  BlockRecorder sink(16);
  mixer.Connect(&sink);
  MixerInput* a = mixer.AddInput();
  mixer.AddInput();  // never fed
  std::atomic<bool> stop{false};
  std::atomic<int> result{-1};
  std::thread waiting([&] {
    // The stop flag is published only for this thread, so only this thread's waits can be ended by
    // it.
    StopScope scope(&stop);
    std::vector<float> block = Block(16, 1, 1);
    a->Request();
    a->Process(16, block.data());           // delivered; the other input is missing
    result = a->Process(16, block.data());  // waits for the block to complete
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(result, -1) << "still waiting for the other input";
  stop = true;
  waiting.join();
  // The waiting Process gives up with 0 and pushes nothing.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sink.frames(), 0u);
}

TEST(ThreeBusMixer, SendsReachTheirBusesAndSilentBusesAreZeroed) {
  ThreeBusMixer mixer;
  BlockRecorder bus0(32), bus1(32), bus2(32);
  MixerInput* a = mixer.AddInput();
  MixerInput* b = mixer.AddInput();
  // The arguments are the levels for buses 0, 1 and 2, then the pan.
  ASSERT_EQ(mixer.SetInput(0, 1.0f, 0.5f, 0.0f, 0.0f), FXRACK_OK);
  ASSERT_EQ(mixer.SetInput(1, 0.0f, 0.25f, 0.0f, -1.0f), FXRACK_OK);
  // Bus indices run from 0 to 2.
  ASSERT_EQ(mixer.ConnectBus(3, &bus0), FXRACK_INVALID_ARGUMENT);
  ASSERT_EQ(mixer.ConnectBus(0, &bus0), FXRACK_OK);
  EXPECT_EQ(a->Request(), 32);
  std::vector<float> blockA = Block(32, 0.5f, -0.75f);
  std::vector<float> blockB = Block(32, 0.5f, 0.5f);
  // With outputs missing, the block is dropped and the inputs released.
  EXPECT_EQ(a->Process(32, blockA.data()), 0);
  // Buses 1 and 2 are not connected yet, so b's completing call drops the block and returns 0.
  EXPECT_EQ(b->Process(32, blockB.data()), 0);
  EXPECT_EQ(bus0.frames(), 0u);
  ASSERT_EQ(mixer.ConnectBus(1, &bus1), FXRACK_OK);
  ASSERT_EQ(mixer.ConnectBus(2, &bus2), FXRACK_OK);
  EXPECT_EQ(a->Process(32, blockA.data()), 0);
  EXPECT_EQ(b->Process(32, blockB.data()), 32);
  ASSERT_EQ(bus0.frames(), 32u);
  EXPECT_FLOAT_EQ(bus0.samples()[0], 0.5f);
  EXPECT_FLOAT_EQ(bus0.samples()[1], -0.75f);
  // Bus 1 gets a at 0.5 (0.25 left) plus b at 0.25 (0.125 left). The right side gets only a's 0.5
  // * -0.75.
  EXPECT_FLOAT_EQ(bus1.samples()[0], 0.25f + 0.125f);
  EXPECT_FLOAT_EQ(bus1.samples()[1], -0.375f) << "input b panned hard left adds nothing right";
  const std::vector<float> silent = bus2.samples();
  ASSERT_EQ(silent.size(), 64u);
  // All three bus levels of both inputs are 0 on bus 2, yet it still receives a full block of
  // zeros.
  for (float v : silent) EXPECT_EQ(v, 0.0f);
}

TEST(ThreeBusMixer, PeakHistoryKeepsTheLastFiftyBlocksNewestFirst) {
  ThreeBusMixer mixer;
  BlockRecorder bus0(8), bus1(8), bus2(8);
  mixer.ConnectBus(0, &bus0);
  mixer.ConnectBus(1, &bus1);
  mixer.ConnectBus(2, &bus2);
  MixerInput* in = mixer.AddInput();
  ASSERT_EQ(mixer.SetInput(0, 0.5f, 0.0f, 0.0f, 0.0f), FXRACK_OK);
  ASSERT_EQ(in->Request(), 8);
  for (int k = 1; k <= 60; ++k) {
    std::vector<float> block = Block(8, 0.01f * k, -0.005f * k);
    // Index 5 is the right sample of frame 2, whose magnitude 0.0125k beats 0.01k and 0.005k.
    block[5] = -0.0125f * k;  // the peak is the largest absolute value, here negative
    in->Process(8, block.data());
  }
  // Age 0 is the newest block, 60: peak 0.0125 * 60 * 0.5 = 0.375, scaled by 32768 to 12288.
  EXPECT_EQ(mixer.Level(0, 0), static_cast<int32_t>(0.0125f * 60 * 0.5f * 32768.0f));
  // Age 49 is block 11, the oldest of the 50 kept, and age 50 is past the history.
  EXPECT_EQ(mixer.Level(0, 49), static_cast<int32_t>(0.0125f * 11 * 0.5f * 32768.0f));
  EXPECT_EQ(mixer.Level(0, 50), 0);
  EXPECT_EQ(mixer.Level(1, 0), 0);
  // Bus 0's level drops to 0, so the new block records 0 at age 0 and pushes the older peak to age
  // 1.
  mixer.SetInput(0, 0.0f, 1.0f, 1.0f, 0.0f);
  std::vector<float> block = Block(8, 0.9f, 0.9f);
  in->Process(8, block.data());
  EXPECT_EQ(mixer.Level(0, 0), 0) << "send 0 off records 0";
  EXPECT_GT(mixer.Level(0, 1), 0);
}

TEST(ThreeBusMixer, StartPositionIsRecordedAndReset) {
  ThreeBusMixer mixer;
  BlockRecorder bus0(8), bus1(8), bus2(8);
  mixer.ConnectBus(0, &bus0);
  mixer.ConnectBus(1, &bus1);
  mixer.ConnectBus(2, &bus2);
  MixerInput* in = mixer.AddInput();
  in->Request();
  std::vector<float> block = Block(8, 0, 0);
  SetOutputPosition(4410);
  in->Process(8, block.data());
  EXPECT_EQ(mixer.StartPosition(), 4410);
  SetOutputPosition(8820);
  in->Process(8, block.data());
  // Only the first block after a reset records the output position.
  EXPECT_EQ(mixer.StartPosition(), 4410) << "kept after the first block";
  mixer.ResetStartPosition();
  EXPECT_EQ(mixer.StartPosition(), 0);
  in->Process(8, block.data());
  EXPECT_EQ(mixer.StartPosition(), 8820);
}

// A sink whose wish is set by the test.
class WishingSink : public BlockRecorder {
 public:
  // Passes the wish to the BlockRecorder too, presumably as its block size.
  explicit WishingSink(int32_t wish) : BlockRecorder(wish), wish_(wish) {}
  // Counts requests so the test can see how often the splitter asks.
  int32_t Request() override {
    ++asked;
    return wish_;
  }
  int asked = 0;

 private:
  int32_t wish_;
};

TEST(SignalSplitter, AsksEachOutputOnceAndCopiesToAll) {
  SignalSplitter splitter;
  WishingSink first(300), second(100), third(200);
  std::vector<float> block = Block(100, 0.5f, -0.5f);
  EXPECT_EQ(splitter.Request(), 0) << "outputs missing";
  EXPECT_EQ(splitter.Process(100, block.data()), 0) << "outputs missing";
  splitter.ConnectOutputs(&first, &second, &third);
  // The wishes are 300, 100 and 200, and the smallest, 100, is taken.
  EXPECT_EQ(splitter.Request(), 100);
  EXPECT_EQ(splitter.Request(), 100);
  EXPECT_EQ(first.asked, 1) << "the wish is remembered until the next block";
  EXPECT_EQ(splitter.Process(100, block.data()), 100);
  for (BlockRecorder* out : {static_cast<BlockRecorder*>(&first),
                             static_cast<BlockRecorder*>(&second),
                             static_cast<BlockRecorder*>(&third)}) {
    EXPECT_EQ(out->samples(), block);
  }
  // After a block is processed the remembered wish is dropped, so the next request asks the
  // outputs again.
  EXPECT_EQ(splitter.Request(), 100);
  EXPECT_EQ(first.asked, 2) << "asked again after the block";
}

}  // namespace
}  // namespace velmora::fxrack

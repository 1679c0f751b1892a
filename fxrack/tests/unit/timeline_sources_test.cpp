/*
 * Checks Track, TransposingSampler and MultiTrack against CountingMaterial, a source whose frame p
 * holds p + 1, so each output's left sample shows which source frame was read and 0 shows silence.
 * Each test builds entries with ModifyItem, sets loop and position, then reads blocks directly or
 * lets Play feed a BlockRecorder until EventuallyTrue sees the expected state. The read counts
 * also show how much of each material was consumed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "block_recorder.h"
#include "core/result.h"
#include "sources/multi_track.h"
#include "sources/track.h"
#include "sources/transposing_sampler.h"

namespace velmora::fxrack {
namespace {

using testing::BlockRecorder;
using testing::EventuallyTrue;

// Material whose frame p holds the value p + 1 in both channels (0 stays silence), and
// which counts the frames read from it.
class CountingMaterial : public SourceObject {
 public:
  // Stops any feeding thread before this object's members are destroyed.
  ~CountingMaterial() override { StopThread(); }
  // Never runs dry: every call returns the full request and advances the position, even with a
  // null buffer.
  int32_t Read(int32_t frames, float* buffer) override {
    for (int32_t i = 0; i < frames; ++i) {
      // At position 5, frame i = 0 gets 6 in both channels.
      if (buffer) buffer[2 * i] = buffer[2 * i + 1] = static_cast<float>(position_ + i + 1);
    }
    position_ += frames;
    framesRead += frames;
    return frames;
  }
  void SetPos(int32_t position) override { position_ = position; }
  std::atomic<int64_t> framesRead{0};

 protected:
  // The material has nothing to play on its own; it is only read through the timeline sources.
  int32_t PrepareToPlay() override { return FXRACK_NOTHING_TO_DO; }
  Step FeedStep() override { return Step::kFinished; }

 private:
  int64_t position_ = 0;
};

// Interleaved stereo: frame j's left sample sits at index 2j.
float Left(const std::vector<float>& frames, size_t j) { return frames[2 * j]; }

TEST(Track, EntriesPlayWhereTheyLieAndGapsAreSilent) {
  CountingMaterial first, second;
  Track track;
  // Entry 0 covers timeline 0..44100 from source frame 0.
  ASSERT_EQ(track.ModifyItem(0, &first, 0, 44100, 0), FXRACK_OK);
  // Entry 1 covers timeline 88200..132300 starting at source frame 5000, leaving 44100..88200
  // empty.
  ASSERT_EQ(track.ModifyItem(1, &second, 88200, 132300, 5000), FXRACK_OK);
  track.SetLoop(0, 132300, 0);
  track.SetPos(0);
  std::vector<float> out(2 * 132300);
  size_t at = 0;
  while (at < 132300) {
    // Blocks of 4096 frames; the last one is 132300 - 32 * 4096 = 1228.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(4096, 132300 - at));
    ASSERT_EQ(track.Read(n, out.data() + 2 * at), n) << "a track always delivers the block";
    at += static_cast<size_t>(n);
  }
  for (size_t j = 0; j < 132300; j += 7) {
    const float want = j < 44100 ? static_cast<float>(j + 1)
                       : j < 88200 ? 0.0f
                                   : static_cast<float>(5000 + (j - 88200) + 1);
    ASSERT_EQ(Left(out, j), want) << "frame " << j;
  }
  // The gap reads nothing, so each material supplies exactly its entry's span.
  EXPECT_EQ(first.framesRead, 44100);
  EXPECT_EQ(second.framesRead, 44100);
}

TEST(Track, ALoopReadsOnFromTheLoopStart) {
  CountingMaterial material;
  Track track;
  // Offset 100: timeline frame t shows 100 + t + 1.
  track.ModifyItem(0, &material, 0, 1000, 100);
  track.SetLoop(0, 1000, 1);
  track.SetPos(600);
  std::vector<float> out(2 * 1500);
  ASSERT_EQ(track.Read(1500, out.data()), 1500);
  // 400 frames up to the loop end, then 1100 from the loop start: the entry covers the
  // first 1000 of them, the last 100 lie past it and are silent.
  for (size_t j = 0; j < 1500; ++j) {
    // At j = 400 the timeline wraps to 0, which shows 101.
    const size_t timeLine = j < 400 ? 600 + j : j - 400;
    const float want = timeLine < 1000 ? static_cast<float>(100 + timeLine + 1) : 0.0f;
    ASSERT_EQ(Left(out, j), want) << "frame " << j;
  }
  // The position lies past the loop end: the next block starts at the loop start again.
  ASSERT_EQ(track.Read(10, out.data()), 10);
  // 101 is offset 100 plus loop start 0 plus 1.
  EXPECT_EQ(Left(out, 0), 101.0f);
}

TEST(Track, SettingsCountAndClear) {
  CountingMaterial material;
  Track track;
  // A negative entry index is rejected.
  EXPECT_EQ(track.ModifyItem(-1, &material, 0, 10, 0), FXRACK_INVALID_ARGUMENT);
  // No loop has been set yet.
  EXPECT_EQ(track.Play(), FXRACK_NOTHING_TO_DO) << "loopStart equals loopEnd";
  track.SetLoop(0, 100, 0);
  // An end of 0 is not applied; only the start moves to 10.
  track.SetLoop(10, 0, 0);  // loopEnd stays 100
  // Index 3 makes the count 4.
  track.ModifyItem(3, &material, 10, 100, 0);  // entries 0..2 exist but hold nothing
  track.SetPos(10);
  std::vector<float> out(2 * 90);
  ASSERT_EQ(track.Read(90, out.data()), 90);
  // Timeline 10 is the entry's start with offset 0, so the value is 1.
  EXPECT_EQ(Left(out, 0), 1.0f);
  track.SetCount(3);  // entry 3 is no longer part of the track
  track.SetPos(10);
  std::fill(out.begin(), out.end(), 0.0f);
  track.Read(90, out.data());
  EXPECT_EQ(Left(out, 0), 0.0f);
  track.SetCount(4);
  // Clear empties the entries even after the count is restored to 4.
  track.Clear();
  track.SetPos(10);
  track.Read(90, out.data());
  EXPECT_EQ(Left(out, 0), 0.0f);
}

TEST(Track, TheFeedingThreadPlaysToTheLoopEndThenFinishes) {
  CountingMaterial material;
  Track track;
  track.ModifyItem(0, &material, 0, 10000, 0);
  // Playback runs from frame 1000 to 5000, with no looping.
  track.SetLoop(1000, 5000, 0);
  BlockRecorder sink(1024);
  track.Connect(&sink);
  ASSERT_EQ(track.Play(), FXRACK_OK);
  ASSERT_TRUE(EventuallyTrue([&] { return track.GetState() == SourceObject::kStoppedOrEnded; }));
  EXPECT_EQ(track.Stop(), FXRACK_OK);
  const std::vector<float> got = sink.samples();
  // The 4000 frames need 4 blocks of 1024, so the last block runs 96 frames past the loop end.
  ASSERT_EQ(got.size(), 2u * 4096) << "whole blocks until the position passes the loop end";
  EXPECT_EQ(Left(got, 0), 1001.0f) << "playback begins at the loop start";
}

TEST(TransposingSampler, TwelveSemitonesReadHalfAndZeroCopies) {
  EXPECT_EQ(TransposingSampler::SpeedFactor(0), 1.0);
  EXPECT_EQ(TransposingSampler::SpeedFactor(12), 2.0);
  EXPECT_EQ(TransposingSampler::SpeedFactor(-12), 0.49);
  EXPECT_EQ(TransposingSampler::SpeedFactor(7), 1.49);

  struct Case {
    int32_t semitones;
    int64_t read;
  };
  // Frames read equal 1000 divided by the speed factor, rounded down: 1000 / 0.49 gives 2040 and
  // 1000 / 1.49 gives 671.
  for (const Case c : {Case{0, 1000}, Case{12, 500}, Case{-12, 2040}, Case{7, 671}}) {
    CountingMaterial material;
    TransposingSampler sampler;
    sampler.SetParam(&material, 0, 1000, 0);
    ASSERT_EQ(sampler.ModifyItem(0, c.semitones, 0, 1000), FXRACK_OK);
    sampler.SetPos(0);
    std::vector<float> out(2 * 1000);
    ASSERT_EQ(sampler.Read(1000, out.data()), 1000);
    EXPECT_EQ(material.framesRead, c.read) << c.semitones << " semitones";
    // Nearest-sample stepping: output frame i shows source frame i * read / 1000.
    const int64_t step = c.read * 16384 / 1000;
    for (size_t i = 0; i < 1000; i += 13) {
      // The last step may land on the final frame read, never beyond it.
      const int64_t from = std::min<int64_t>(static_cast<int64_t>(i) * step / 16384, c.read - 1);
      ASSERT_EQ(Left(out, i), static_cast<float>(from + 1)) << c.semitones << ", frame " << i;
    }
  }
}

TEST(TransposingSampler, ItemsContinueAcrossBlocksAndLimitsHold) {
  CountingMaterial material;
  TransposingSampler sampler;
  sampler.SetParam(&material, 0, 4000, 0);
  // Index 16 lies outside the accepted range.
  EXPECT_EQ(sampler.ModifyItem(16, 0, 0, 10), FXRACK_INVALID_ARGUMENT);
  ASSERT_EQ(sampler.ModifyItem(0, 12, 0, 2000), FXRACK_OK);
  sampler.SetPos(0);
  std::vector<float> out(2 * 1000);
  sampler.Read(1000, out.data());
  sampler.Read(1000, out.data());
  // Output frame 1000 at half speed is source frame 500.
  EXPECT_EQ(Left(out, 0), 501.0f) << "the second block continues at source frame 500";
  sampler.Clear();
  sampler.SetPos(0);
  std::fill(out.begin(), out.end(), 0.0f);
  sampler.Read(1000, out.data());
  EXPECT_EQ(Left(out, 0), 0.0f) << "cleared: silence";
  TransposingSampler empty;
  // A sampler without items has nothing to play.
  EXPECT_EQ(empty.Play(), FXRACK_NOTHING_TO_DO);
}

TEST(MultiTrack, FeedsEveryPairInStep) {
  CountingMaterial a, b;
  Track first, second;
  first.ModifyItem(0, &a, 0, 100000, 0);
  first.SetLoop(0, 100000, 0);
  second.ModifyItem(0, &b, 0, 100000, 50);
  second.SetLoop(0, 100000, 0);
  BlockRecorder outA(512), outB(777);
  MultiTrack multi;
  // Index 100 is rejected; the valid indices 3 and 7 show that the pairs need not be adjacent.
  EXPECT_EQ(multi.ModifyItem(100, &first, &outA), FXRACK_INVALID_ARGUMENT);
  ASSERT_EQ(multi.ModifyItem(3, &first, &outA), FXRACK_OK);
  ASSERT_EQ(multi.ModifyItem(7, &second, &outB), FXRACK_OK);
  multi.SetPos(0);
  ASSERT_EQ(multi.Play(), FXRACK_OK);
  // Waits until B holds four 512-frame blocks.
  ASSERT_TRUE(EventuallyTrue([&] { return outB.frames() >= 4 * 512; }));
  EXPECT_EQ(multi.Stop(), FXRACK_OK);
  const std::vector<int32_t> blocksA = outA.blocks(), blocksB = outB.blocks();
  EXPECT_EQ(blocksA.size(), blocksB.size());
  // B's own block size of 777 is ignored.
  for (int32_t n : blocksB) EXPECT_EQ(n, 512) << "the first pair's destination sets the size";
  const std::vector<float> got = outB.samples();
  // Offset 50 gives 50 + 0 + 1.
  EXPECT_EQ(Left(got, 0), 51.0f) << "placed at the entry's offset";
  // Frame 600 continues without a break across the 512-frame block boundary.
  EXPECT_EQ(Left(got, 600), 651.0f);
  multi.Clear();
  // With no pairs, Read delivers 0 frames and the buffer is never touched.
  EXPECT_EQ(multi.Read(10, nullptr), 0);
}

}  // namespace
}  // namespace velmora::fxrack

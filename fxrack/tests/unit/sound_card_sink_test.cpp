/*
 * Tests the sound-card sink against a virtual device whose playback is appended to a WAV file,
 * read back with RecordedBytes and RecordedSince. Covers clamping of the buffer count, refused
 * formats, the shared output position, silence when no source feeds the sink, position in 44100 Hz
 * internal frames, playback order of filled buffers, and ClearBuffers. Tests that listen note the
 * recording's size first, run the sink inside a block so that it is destroyed before reading, then
 * read only the bytes added after.
 */
#include "sinks/sound_card_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/globals.h"
#include "core/result.h"
#include "recording.h"

namespace velmora::fxrack {
namespace {

using namespace std::chrono_literals;
using testing::RecordedBytes;
using testing::RecordedSince;

TEST(SoundCardSink, BufferCountIsKeptBetweenSixAndAHundred) {
  struct Case {
    int32_t asked;
    int32_t used;
  };
  // The count is clamped to between 6 and 100: 2 becomes 6 and 150 becomes 100.
  for (const Case c : {Case{2, 6}, Case{6, 6}, Case{7, 7}, Case{100, 100}, Case{150, 100}}) {
    SoundCardSink sink;
    ASSERT_EQ(sink.Init(-1, 1001, c.asked, 44100, 2, 16), FXRACK_OK) << c.asked;
    EXPECT_EQ(sink.bufferCount(), c.used) << "asked for " << c.asked;
    // 1001 bytes at 4 bytes per 16-bit stereo frame round down to 1000.
    EXPECT_EQ(sink.bufferBytes(), 1000u) << "rounded down to whole frames";
  }
}

TEST(SoundCardSink, RefusedOpensLeaveNoDevice) {
  SoundCardSink sink;
  EXPECT_EQ(sink.Init(-1, 4096, 6, 44100, 2, 24), FXRACK_DEVICE_FAILED) << "24 bits";
  EXPECT_EQ(sink.Init(-1, 4096, 6, 44100, 3, 16), FXRACK_DEVICE_FAILED) << "3 channels";
  EXPECT_EQ(sink.Init(-1, 4096, 6, 0, 2, 16), FXRACK_DEVICE_FAILED) << "rate 0";
  EXPECT_EQ(sink.Init(57, 4096, 6, 44100, 2, 16), FXRACK_DEVICE_FAILED) << "no device 57";
  // A 3-byte buffer is smaller than one 4-byte frame, so Init reports an invalid argument rather
  // than a device failure.
  EXPECT_EQ(sink.Init(-1, 3, 6, 44100, 2, 16), FXRACK_INVALID_ARGUMENT) << "buffer below a frame";
  // After all these refusals the sink holds no buffers, has position 0 and wants nothing.
  EXPECT_EQ(sink.Position(), 0);
  EXPECT_EQ(sink.bufferCount(), 0);
  EXPECT_EQ(sink.Request(), 0) << "no ring, nothing wanted";
}

TEST(SoundCardSink, CreationResetsTheOutputPositionAndInitStartsIt) {
  SetOutputPosition(12345);
  SoundCardSink sink;
  EXPECT_EQ(OutputPosition(), 0);
  EXPECT_EQ(sink.Position(), 0) << "before Init";
  ASSERT_EQ(sink.Init(-1, 441 * 4, 6, 44100, 2, 16), FXRACK_OK);
  // 441·4 bytes is 441 frames (10 ms). Init returns only after the first buffer has played.
  EXPECT_GE(OutputPosition(), 441) << "the first buffer has played when Init returns";
}

TEST(SoundCardSink, AStarvedSinkPlaysSilenceAndKeepsGoing) {
  const size_t before = RecordedBytes(44100, 2, 16);
  {
    SoundCardSink sink;
    ASSERT_EQ(sink.Init(-1, 441 * 4, 6, 44100, 2, 16), FXRACK_OK);
    const int32_t first = sink.Position();
    std::this_thread::sleep_for(200ms);
    // 200 ms is about 8820 frames at 44100 Hz, so the 2205-frame (50 ms) bound leaves a wide
    // margin.
    EXPECT_GT(sink.Position(), first + 2205) << "the device runs on without a source";
    EXPECT_GT(OutputPosition(), first);
  }
  const std::vector<uint8_t> played = RecordedSince(before);
  EXPECT_GT(played.size(), 4u * 441 * 4);
  // More than four buffers of 1764 bytes must have played, all of them zero.
  EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](uint8_t b) { return b == 0; }));
}

TEST(SoundCardSink, PositionCountsInternalFramesAtAnyRate) {
  // The conversion is frames·44100/rate, truncated. 33076 frames at 11025 Hz give 132300+4 =
  // 132304, and 1 frame at 48000 Hz gives 0.92, which truncates to 0.
  EXPECT_EQ(ToInternalPosition(22050, 22050), 44100);
  EXPECT_EQ(ToInternalPosition(48000, 48000), 44100);
  EXPECT_EQ(ToInternalPosition(1, 48000), 0);
  EXPECT_EQ(ToInternalPosition(11025 * 3 + 1, 11025), 132304);

  const size_t before = RecordedBytes(22050, 1, 8);
  int32_t position = 0;
  {
    SoundCardSink sink;
    ASSERT_EQ(sink.Init(-1, 2205, 6, 22050, 1, 8), FXRACK_OK);
    std::this_thread::sleep_for(150ms);
    sink.Pause();
    position = sink.Position();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(sink.Position(), position) << "a paused device holds its position";
  }
  const size_t played = RecordedBytes(22050, 1, 8) - before;  // one byte per frame
  EXPECT_GT(played, 2205u);
  // Mono 8-bit is one byte per frame, and each 22050 Hz frame counts as two internal frames.
  EXPECT_EQ(position, static_cast<int32_t>(played * 2))
      << "each 22050 Hz frame played is two internal frames";
}

// Feeds blocks of a constant value k/64 for k = 1, 2, ... from a thread of its own.
void FeedCountingBlocks(SoundCardSink& sink, int blocks) {
  std::vector<float> block;
  for (int k = 1; k <= blocks; ++k) {
    int32_t n = 0;
    while ((n = sink.Request()) == 0) std::this_thread::sleep_for(1ms);
    // k/64 becomes k·512 in 16-bit samples, 32768/64 = 512. The largest value, at k=20, is 0.3125.
    block.assign(2 * static_cast<size_t>(n), static_cast<float>(k) / 64.0f);
    ASSERT_EQ(sink.Process(n, block.data()), n);
  }
}

TEST(SoundCardSink, BlocksPlayInTheOrderTheyWereFilled) {
  constexpr uint32_t kFrames = 1024;
  const size_t before = RecordedBytes(44100, 2, 16);
  {
    SoundCardSink sink;
    ASSERT_EQ(sink.Init(-1, kFrames * 4, 8, 44100, 2, 16), FXRACK_OK);
    // Before any feeding, Request asks for one whole buffer of 1024 frames.
    EXPECT_EQ(sink.Request(), static_cast<int32_t>(kFrames));
    std::thread feeder([&] { FeedCountingBlocks(sink, 20); });
    feeder.join();
    // The last block filled plays within one trip round the ring.
    const int32_t fedAt = sink.Position();
    // Waiting nine buffers of position, one more than the ring of 8, lets the last filled buffer
    // play.
    while (sink.Position() < fedAt + 9 * static_cast<int32_t>(kFrames))
      std::this_thread::sleep_for(5ms);
  }
  const std::vector<uint8_t> played = RecordedSince(before);
  // Buffers a late feeder missed are silent; the others carry 1, 2, 3, ... in order. The
  // recording starts with the first buffer; the last one may be cut off by the close.
  int expected = 1;
  for (size_t at = 0; at < played.size(); at += kFrames * 4) {
    // The last chunk may be shorter than a buffer. Each chunk is copied into aligned int16 storage
    // before it is compared.
    std::vector<int16_t> s(std::min<size_t>(kFrames * 4, played.size() - at) / 2);
    std::memcpy(s.data(), played.data() + at, s.size() * 2);
    if (std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; })) continue;
    const int16_t want = static_cast<int16_t>(expected * 512);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [&](int16_t v) { return v == want; }))
        << "buffer at byte " << at << " should hold block " << expected;
    ++expected;
  }
  EXPECT_EQ(expected, 21) << "all 20 blocks were played";
}

// Fills one buffer with a loud block, optionally clears the ring, lets the ring go round
// once and tells whether anything loud was played.
bool LoudBlockPlayed(bool clear) {
  // One 2205-frame (50 ms) buffer of 0.5 goes into a ring of 6. Waiting 8 buffers of position
  // gives the filled buffer time to play.
  constexpr int32_t kFrames = 2205;
  const size_t before = RecordedBytes(44100, 2, 16);
  {
    SoundCardSink sink;
    EXPECT_EQ(sink.Init(-1, kFrames * 4, 6, 44100, 2, 16), FXRACK_OK);
    std::vector<float> loud(2 * kFrames, 0.5f);
    const int32_t n = sink.Request();
    EXPECT_EQ(n, kFrames);
    EXPECT_EQ(sink.Process(n, loud.data()), n);
    if (clear) sink.ClearBuffers();
    const int32_t at = sink.Position();
    while (sink.Position() < at + 8 * kFrames) std::this_thread::sleep_for(5ms);
  }
  const std::vector<uint8_t> played = RecordedSince(before);
  // Any non-zero byte means the loud block reached the device.
  return std::any_of(played.begin(), played.end(), [](uint8_t b) { return b != 0; });
}

TEST(SoundCardSink, ClearBuffersSilencesWhatWasFilled) {
  EXPECT_TRUE(LoudBlockPlayed(false)) << "without clearing, the filled buffer plays";
  // Together the two runs show that ClearBuffers discards data that was filled but not yet played.
  EXPECT_FALSE(LoudBlockPlayed(true)) << "cleared, nothing but silence plays";
}

}  // namespace
}  // namespace velmora::fxrack

// The WaveFile reader and the stream writer: start/end/loop windows, preloading, and a
// whole chain WaveFile -> Delay -> Volume rendered with an end position and a callback.
#include <cmath>

#include <testsupport/signals.h>

#include "render_helpers.h"

using namespace sonabus_test;

// The fixture adds nothing to ChainTest.
class WaveChainTest : public ChainTest {};

namespace {
// g_blocks counts callback calls and is reset before each render that uses it.
int g_blocks = 0;
// Cancel is requested on the fifth call while the callback still returns 0, so the render is
// expected to end after 5 full blocks.
int32_t CancelAfterFiveBlocks(int32_t) {
  if (++g_blocks == 5) WaveStream_Cancel();
  return 0;
}
int32_t StopAfterTwoBlocks(int32_t) { return ++g_blocks >= 2; }
std::vector<int32_t> g_progress;
int32_t RecordProgress(int32_t frames) {
  g_progress.push_back(frames);
  return 0;
}
}  // namespace

// In the ramp, frame f holds 2f and 2f + 1, so the window 1234..7777 yields 6543 frames. The last
// value, 2 * 7777 - 1, shows the end frame is exclusive.
TEST_F(WaveChainTest, WindowWithoutLoopDeliversExactlyItsFramesWithAndWithoutPreload) {
  std::vector<int16_t> ramp(2 * 10000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
  for (bool preload : {false, true}) {
    SCOPED_TRACE(preload ? "preload" : "from file");
    SonabusHandle w = Source(ramp, preload);
    ASSERT_EQ(WaveFile_SetParam(w, 1234, 7777, 0), 1);
    const auto out = Render(w);
    ASSERT_EQ(out.size(), 2u * (7777 - 1234));
    EXPECT_EQ(out.front(), 2 * 1234);
    EXPECT_EQ(out.back(), 2 * 7777 - 1);
    EXPECT_EQ(Render(w).size(), out.size()) << "Rewind starts the window again";

    // An end beyond the data stops at the end of the data.
    ASSERT_EQ(WaveFile_SetParam(w, 9000, 50000, 0), 1);
    const auto tail = Render(w);
    ASSERT_GE(tail.size(), 2u * 1000);
    EXPECT_EQ(std::vector<int16_t>(tail.begin(), tail.begin() + 2000),
              std::vector<int16_t>(ramp.begin() + 18000, ramp.end()));
    EXPECT_TRUE(std::all_of(tail.begin() + 2000, tail.end(), [](int16_t s) { return s == 0; }));
  }
  EXPECT_EQ(WaveFile_SetParam(nullptr, 0, 0, 0), 0);
  EXPECT_EQ(WaveFile_SetPreload(nullptr, 1), 0);
}

// The loop covers the 1500 frames from 100 to 1599, so output frame f comes from frame 100 + f %
// 1500. Every progress step is 1024 frames except the last, which is 5000 % 1024 = 904.
TEST_F(WaveChainTest, LoopingWindowWrapsAndEveryReadIsFull) {
  std::vector<int16_t> ramp(2 * 3000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
  SonabusHandle w = Source(ramp);
  ASSERT_EQ(WaveFile_SetParam(w, 100, 1600, 1), 1);
  g_progress.clear();
  const auto out = Render(w, 5000, RecordProgress);
  ASSERT_EQ(out.size(), 2u * 5000) << "the end position ends a looping render";
  for (size_t i = 1; i < g_progress.size(); ++i)
    EXPECT_EQ(g_progress[i] - g_progress[i - 1], i + 1 < g_progress.size() ? 1024 : 5000 % 1024)
        << "every read was full";
  for (size_t f = 0; f < 5000; ++f) {
    const size_t source = 100 + f % 1500;
    ASSERT_EQ(out[2 * f], static_cast<int16_t>(2 * source)) << "frame " << f;
  }
}

TEST_F(WaveChainTest, DelayThenVolumeRenderedWithEndPositionAndCallbacks) {
  const auto input = testsupport::Noise(12, 2, 30000, 0.5);
  SonabusHandle src = Source(input);
  SonabusHandle delay = Own(Delay_Create(), Delay_Destroy);
  SonabusHandle volume = Own(Volume_Create(), Volume_Destroy);
  ASSERT_EQ(Delay_Connect(delay, src), 1);
  ASSERT_EQ(Delay_SetParam(delay, 100, 100, 0, 0, 50, 50, 100, 100), 1);
  ASSERT_EQ(Volume_Connect(volume, delay), 1);
  ASSERT_EQ(Volume_SetVol(volume, 600), 1);

  // Without feedback the ring keeps half of each input sample (the feedback rule stores
  // x * 0.5 when that exceeds 5 in magnitude): out = 0.6 * (x[n] + 0.5 * stored[n - 4410]).
  const size_t lag = 4410;
  auto expected = [&](size_t frames) {
    std::vector<int16_t> out(frames * 2);
    const double factor = 600 / 1000.0f;
    for (size_t i = 0; i < out.size(); ++i) {
      const double x = i < input.size() ? input[i] : 0;
      const double old = i >= 2 * lag && i - 2 * lag < input.size() ? input[i - 2 * lag] : 0;
      const double t = std::abs(old * 0.5) > 5 ? std::trunc(old * 0.5) : old;
      // The sum is clamped to 16 bits before the 0.6 volume factor and wrapped afterwards.
      out[i] = Wrap16(Clamp16(1.0 * x + 0.5 * t) * factor);
    }
    return out;
  };
  const auto whole = Render(volume);
  EXPECT_EQ(whole, expected(30000 + lag)) << "the echo of the last frames is rendered";

  // 12345 frames = 12 * 1024 + 57, so the render stops 57 frames into block 13.
  const auto cut = Render(volume, 12345);
  EXPECT_EQ(cut, expected(12345)) << "end position in frames, stopping inside a block";

  g_blocks = 0;
  const auto cancelled = Render(volume, 0, CancelAfterFiveBlocks);
  EXPECT_EQ(cancelled, expected(5 * 1024)) << "WaveStream_Cancel stops after the current block";

  g_blocks = 0;
  const auto stopped = Render(volume, 0, StopAfterTwoBlocks);
  EXPECT_EQ(stopped, expected(2 * 1024)) << "a nonzero callback result stops the render";
}

// Init refuses a null source and a path in a missing directory. Start fails when no stream is
// initialised, while SetEndPos and Cancel still return 1.
TEST_F(WaveChainTest, StreamWriterRefusesWithoutSourceOrFile) {
  EXPECT_EQ(WaveStream_Init(nullptr, (dir_ / "x.wav").c_str()), 0);
  SonabusHandle w = Source(std::vector<int16_t>(8, 1));
  EXPECT_EQ(WaveStream_Init(w, (dir_ / "no" / "such" / "dir.wav").c_str()), 0);
  EXPECT_EQ(WaveStream_Start(nullptr), 0) << "not initialised";
  EXPECT_EQ(WaveStream_SetEndPos(10), 1);
  EXPECT_EQ(WaveStream_Cancel(), 1);
}

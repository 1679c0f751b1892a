// The graph exports as a caller sees them: the factory, connections, source controls and
// the result convention.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>

#include "fxrack.h"

namespace {

// Ids 0, 31, 32 and 36, a negative one and a far one each give a null handle rather than an
// object.
TEST(FrameExports, ObjectCreateReturnsNullOutsideTheTable) {
  for (int32_t id : {0, 31, 32, 36, -5, 200}) EXPECT_EQ(Object_Create(id), nullptr) << id;
}

// With a null handle, every action answers 8, while the two getters answer 0.
TEST(FrameExports, NullHandlesGiveEightAndGettersZero) {
  EXPECT_EQ(Plugin_Connect(nullptr, nullptr), 8);
  EXPECT_EQ(Input_Connect(nullptr, nullptr), 8);
  EXPECT_EQ(Input_Play(nullptr), 8);
  EXPECT_EQ(Input_Pause(nullptr), 8);
  EXPECT_EQ(Input_Stop(nullptr), 8);
  EXPECT_EQ(Input_Resume(nullptr), 8);
  EXPECT_EQ(Input_SetPos(nullptr, 100), 8);
  EXPECT_EQ(Input_GetState(nullptr), 0);
  EXPECT_EQ(Input_GetStartPosition(nullptr), 0);
}

// SetCacheLimit answers with the limit it was given, and 0 included.
TEST(FrameExports, SetCacheLimitReturnsTheNewLimit) {
  EXPECT_EQ(SetCacheLimit(441000), 441000);
  EXPECT_EQ(SetCacheLimit(0), 0);
}

// AudioInit raises the soft RLIMIT_NOFILE to 2048, or to the hard limit when that is lower. A soft
// limit that is already above 2048 is kept as it is.
TEST(FrameExports, AudioInitRaisesTheOpenFileLimit) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // Start low so the raise is visible whatever the test runner's limit was.
  rlimit low = before;
  // The min keeps the soft limit at or below its current value, and lowering a soft limit needs no
  // privilege, so this setrlimit can succeed.
  low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  EXPECT_EQ(AudioInit(), 0);
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
  // The expected soft limit after AudioInit. With a hard limit of 1024 it is 1024; with an
  // infinite one it is 2048.
  const rlim_t reachable = before.rlim_max == RLIM_INFINITY
                               ? 2048
                               : std::min<rlim_t>(2048, before.rlim_max);
  EXPECT_EQ(after.rlim_cur, reachable);
  // A limit above 2048 is never lowered.
  if (before.rlim_max == RLIM_INFINITY || before.rlim_max > 4096) {
    rlimit high = before;
    high.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &high), 0);
    EXPECT_EQ(AudioInit(), 0);
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, 4096u);
  }
  // Restoring the saved limits lets later tests in the same process run under the runner's own
  // limit.
  setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace

namespace {

// One virtual device is listed, and its name is "Virtual".
TEST(SinkExports, TheVirtualCardIsListedAndOpens) {
  EXPECT_EQ(WaveOut_GetNumDevices(), 1);
  char name[32];
  // The buffer is filled with 'x' first, so EXPECT_STREQ only passes if GetDeviceName wrote the
  // terminating zero itself.
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(WaveOut_GetDeviceName(0, name), 1);
  EXPECT_STREQ(name, "Virtual");
  // An index past the single device gives 0, and so does a null buffer.
  EXPECT_EQ(WaveOut_GetDeviceName(7, name), 0) << "no device 7";
  EXPECT_EQ(WaveOut_GetDeviceName(0, nullptr), 0);

  FxrackHandle sink = Object_Create(FXRACK_WAVEOUT);
  ASSERT_NE(sink, nullptr);
  // The position is 0 before Init and above 0 once Init has run.
  EXPECT_EQ(WaveOut_GetPosition(sink), 0);
  ASSERT_EQ(WaveOut_Init(sink, -1, 4096, 2, 44100, 2, 16), 0);
  EXPECT_GT(WaveOut_GetPosition(sink), 0);
  EXPECT_EQ(WaveOut_Pause(sink), 0);
  EXPECT_EQ(WaveOut_ClearBuffers(sink), 0);
  EXPECT_EQ(WaveOut_Resume(sink), 0);
  // A second Init on the same sink, this time with 6 and 24 bits, is answered 7. The sink can
  // still be destroyed with 0 afterwards.
  EXPECT_EQ(WaveOut_Init(sink, -1, 4096, 6, 44100, 2, 24), 7);
  EXPECT_EQ(WaveOut_Destroy(sink), 0);
}

// A null sink gives 8 for every action and 0 for the position.
TEST(SinkExports, NullHandlesGiveEight) {
  EXPECT_EQ(WaveOut_Init(nullptr, -1, 4096, 6, 44100, 2, 16), 8);
  EXPECT_EQ(WaveOut_Pause(nullptr), 8);
  EXPECT_EQ(WaveOut_Resume(nullptr), 8);
  EXPECT_EQ(WaveOut_ClearBuffers(nullptr), 8);
  EXPECT_EQ(WaveOut_Destroy(nullptr), 8);
  EXPECT_EQ(WaveOut_GetPosition(nullptr), 0);
}

}  // namespace

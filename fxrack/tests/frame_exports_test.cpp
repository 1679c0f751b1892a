// The engine frame as a caller sees it: the factory, connections, source controls and
// the result convention.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include "fxrack.h"

namespace {

TEST(FrameExports, ObjectCreateReturnsNullOutsideTheTable) {
  for (int32_t id : {0, 31, 32, 36, -5, 200}) EXPECT_EQ(Object_Create(id), nullptr) << id;
}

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

TEST(FrameExports, SetCacheLimitReturnsTheNewLimit) {
  EXPECT_EQ(SetCacheLimit(441000), 441000);
  EXPECT_EQ(SetCacheLimit(0), 0);
}

TEST(FrameExports, AudioInitRaisesTheOpenFileLimit) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // Start low so the raise is visible whatever the test runner's limit was.
  rlimit low = before;
  low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  EXPECT_EQ(AudioInit(), 0);
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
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
  setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace

// The restoration filters as a caller sees them: creation, setters and destruction.
#include <gtest/gtest.h>

#include "fxrack.h"

namespace {

TEST(RestorationExports, FiltersAreCreatedAndTakeTheirParameters) {
  FxrackHandle declick = Object_Create(FXRACK_DECLICK);
  FxrackHandle decrackle = Object_Create(FXRACK_DECRACKLE);
  FxrackHandle denoise = Object_Create(FXRACK_DENOISE);
  ASSERT_NE(declick, nullptr);
  ASSERT_NE(decrackle, nullptr);
  ASSERT_NE(denoise, nullptr);
  // Every setter returns 0 on success.
  EXPECT_EQ(Declick_SetParam(declick, 2000.0f, 0), 0);
  // All seven Decrackle modes, 0 to 6, are accepted.
  for (int32_t mode = 0; mode <= 6; ++mode) EXPECT_EQ(Decrackle_SetParam(decrackle, 5.0f, 1, mode), 0);
  EXPECT_EQ(Denoise_SetParam(denoise, 4.0f, 1, 0), 0);
  // A handle of another kind is refused like a null one.
  EXPECT_EQ(Declick_SetParam(denoise, 1.0f, 0), 8);
  EXPECT_EQ(Denoise_SetParam(declick, 1.0f, 0, 0), 8);
  EXPECT_EQ(Decrackle_SetParam(denoise, 1.0f, 0, 2), 8);
  // The three filters chain as declick into decrackle into denoise, and each is still destroyed on
  // its own afterwards.
  EXPECT_EQ(Plugin_Connect(declick, decrackle), 0);
  EXPECT_EQ(Plugin_Connect(decrackle, denoise), 0);
  EXPECT_EQ(Declick_Destroy(declick), 0);
  EXPECT_EQ(Decrackle_Destroy(decrackle), 0);
  EXPECT_EQ(Denoise_Destroy(denoise), 0);
}

// Each setter and destructor returns 8 for a null handle, the same code a handle of the wrong kind
// gets.
TEST(RestorationExports, NullHandlesGiveEight) {
  EXPECT_EQ(Declick_SetParam(nullptr, 1.0f, 1), 8);
  EXPECT_EQ(Decrackle_SetParam(nullptr, 1.0f, 1, 3), 8);
  EXPECT_EQ(Denoise_SetParam(nullptr, 1.0f, 0, 1), 8);
  EXPECT_EQ(Declick_Destroy(nullptr), 8);
  EXPECT_EQ(Decrackle_Destroy(nullptr), 8);
  EXPECT_EQ(Denoise_Destroy(nullptr), 8);
}

}  // namespace

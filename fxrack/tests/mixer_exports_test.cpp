// The mixers and the splitter through the exports: limits, handles and results.
#include <gtest/gtest.h>

#include "fxrack.h"

namespace {

// A Mixer takes 50 inputs and a TripleMixer takes 70. The next AddItem gives null, and SetParam on
// the index one past the last is refused with 2.
TEST(MixerExports, InputsUpToTheLimitsThenNull) {
  FxrackHandle mixer = Object_Create(FXRACK_MIXER);
  for (int i = 0; i < 50; ++i) ASSERT_NE(Mixer_AddItem(mixer), nullptr) << i;
  EXPECT_EQ(Mixer_AddItem(mixer), nullptr) << "51st input";
  EXPECT_EQ(Mixer_SetParam(mixer, 49, 1.0f, -1.0f), 0);
  EXPECT_EQ(Mixer_SetParam(mixer, 50, 1.0f, -1.0f), 2);
  // Clear makes room again, so AddItem succeeds after the mixer was full.
  EXPECT_EQ(Mixer_Clear(mixer), 0);
  EXPECT_NE(Mixer_AddItem(mixer), nullptr);
  EXPECT_EQ(Mixer_Destroy(mixer), 0);

  FxrackHandle three = Object_Create(FXRACK_TRIPLEMIXER);
  for (int i = 0; i < 70; ++i) ASSERT_NE(TripleMixer_AddItem(three), nullptr) << i;
  EXPECT_EQ(TripleMixer_AddItem(three), nullptr) << "71st input";
  EXPECT_EQ(TripleMixer_SetParam(three, 69, 1, 1, 1, 0), 0);
  EXPECT_EQ(TripleMixer_SetParam(three, 70, 1, 1, 1, 0), 2);
  // The level getter answers 0 while nothing has been played.
  EXPECT_EQ(TripleMixer_GetLevel(three, 0, 0), 0);
  EXPECT_EQ(TripleMixer_Destroy(three), 0);
}

// Connection exports check the kind of what they are given and refuse the wrong kinds with 2.
TEST(MixerExports, ConnectionsCheckWhatTheyAreGiven) {
  FxrackHandle mixer = Object_Create(FXRACK_MIXER);
  FxrackHandle three = Object_Create(FXRACK_TRIPLEMIXER);
  FxrackHandle splitter = Object_Create(FXRACK_SIGNALSPLITTER);
  FxrackHandle file = Object_Create(FXRACK_WAVEFILE);
  FxrackHandle input = Mixer_AddItem(mixer);
  EXPECT_EQ(Mixer_Connect(mixer, splitter), 0);
  // A null target is accepted with 0, which disconnects the mixer.
  EXPECT_EQ(Mixer_Connect(mixer, nullptr), 0) << "null disconnects";
  EXPECT_EQ(Mixer_Connect(mixer, file), 2) << "a source takes no blocks";
  // For the three-bus mixer, index 2 is accepted and index 3 is refused with 2.
  EXPECT_EQ(TripleMixer_Connect(three, 2, input), 0);
  EXPECT_EQ(TripleMixer_Connect(three, 3, input), 2);
  // A splitter may send two of its outputs to the same input and leave the third one null.
  EXPECT_EQ(SignalSplitter_Connect(splitter, input, input, nullptr), 0);
  EXPECT_EQ(SignalSplitter_Connect(splitter, file, input, input), 2);
  EXPECT_EQ(Plugin_Connect(file, input), 0);
  // Plugin_Connect answers 8 to a null target, where Mixer_Connect disconnects.
  EXPECT_EQ(Plugin_Connect(file, nullptr), 8);
  // An input belongs to its mixer: destroying it through a handle is refused.
  EXPECT_EQ(Mixer_Destroy(input), 2);
  // The splitter has no destroy function of its own; any kind's releases it.
  EXPECT_EQ(Mixer_Destroy(splitter), 0);
  EXPECT_EQ(WaveFile_Destroy(file), 0);
  EXPECT_EQ(TripleMixer_Destroy(three), 0);
  EXPECT_EQ(Mixer_Destroy(mixer), 0);
}

// Null handles give 8 for actions and null or 0 for getters. A plain mixer passed to the
// TripleMixer exports is refused in the same way.
TEST(MixerExports, NullHandlesGiveEightAndGettersZero) {
  EXPECT_EQ(Mixer_AddItem(nullptr), nullptr);
  EXPECT_EQ(Mixer_Connect(nullptr, nullptr), 8);
  EXPECT_EQ(Mixer_SetParam(nullptr, 0, 1, 0), 8);
  EXPECT_EQ(Mixer_Clear(nullptr), 8);
  EXPECT_EQ(Mixer_Destroy(nullptr), 8);
  EXPECT_EQ(Mixer_GetStartPos(nullptr), 0);
  EXPECT_EQ(TripleMixer_AddItem(nullptr), nullptr);
  EXPECT_EQ(TripleMixer_Connect(nullptr, 0, nullptr), 8);
  EXPECT_EQ(TripleMixer_SetParam(nullptr, 0, 1, 1, 1, 0), 8);
  EXPECT_EQ(TripleMixer_ResetStartPos(nullptr), 8);
  EXPECT_EQ(TripleMixer_Clear(nullptr), 8);
  EXPECT_EQ(TripleMixer_Destroy(nullptr), 8);
  EXPECT_EQ(TripleMixer_GetLevel(nullptr, 0, 0), 0);
  EXPECT_EQ(TripleMixer_GetStartPos(nullptr), 0);
  EXPECT_EQ(SignalSplitter_Connect(nullptr, nullptr, nullptr, nullptr), 8);
  FxrackHandle mixer = Object_Create(FXRACK_MIXER);
  EXPECT_EQ(TripleMixer_AddItem(mixer), nullptr) << "a plain mixer is not a three-bus one";
  EXPECT_EQ(TripleMixer_Clear(mixer), 8);
  Mixer_Destroy(mixer);
}

}  // namespace

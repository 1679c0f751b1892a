// The restoration filters in a playing flow, their settings changed from the caller's
// thread as a caller does: pause the source, change the setting, resume.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fxrack.h"
#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace {

using namespace std::chrono_literals;

// A Decrackle mode or Denoise slope change prepares a new noise profile while the
// feeding thread may still be treating a window with the old one: the thread takes the
// new profile over between blocks, and the flow goes on.
TEST(RestorationThreads, ProfileChangesAfterAPauseWhileTheFlowRuns) {
  testsupport::TempDir dir;
  testsupport::WritePcm16Wav(dir / "noise.wav", 44100, 2,
                             testsupport::Noise(11, 2, 3 * 44100, 0.3));
  FxrackHandle source = Object_Create(FXRACK_WAVEFILE);
  FxrackHandle decrackle = Object_Create(FXRACK_DECRACKLE);
  FxrackHandle denoise = Object_Create(FXRACK_DENOISE);
  FxrackHandle writer = Object_Create(FXRACK_FILEWRITER);
  ASSERT_TRUE(source && decrackle && denoise && writer);
  ASSERT_EQ(WaveFile_LoadFile(source, (dir / "noise.wav").c_str()), 0);
  ASSERT_EQ(WaveFile_SetParam(source, 0, 0, 1), 0);  // looping: the flow never ends
  // 1 kHz 8-bit mono keeps the file small while the flow runs as fast as it can.
  ASSERT_EQ(FileWriter_Init(writer, (dir / "out.wav").c_str(), 1000, 1, 8, 0x7FFFFFFF), 0);
  ASSERT_EQ(Input_Connect(source, decrackle), 0);
  ASSERT_EQ(Plugin_Connect(decrackle, denoise), 0);
  ASSERT_EQ(Plugin_Connect(denoise, writer), 0);
  ASSERT_EQ(Input_Play(source), 0);

  for (int round = 0; round < 60; ++round) {
    const int32_t before = FileWriter_GetPosition(writer);
    ASSERT_EQ(Input_Pause(source), 0);
    ASSERT_EQ(Decrackle_SetParam(decrackle, 5.0f, 1, round % 7), 0);
    ASSERT_EQ(Denoise_SetParam(denoise, 5.0f, round % 2, 1), 0);
    ASSERT_EQ(Input_Resume(source), 0);
    // Each round waits for the flow to move on, so changes land between blocks and
    // inside them alike.
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (FileWriter_GetPosition(writer) == before && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(round % 3 == 0 ? 0ms : 1ms);
    }
    ASSERT_GT(FileWriter_GetPosition(writer), before) << "round " << round << ": the flow stopped";
  }
  EXPECT_EQ(Input_Stop(source), 0);
  EXPECT_EQ(WaveFile_Destroy(source), 0);
  EXPECT_EQ(Decrackle_Destroy(decrackle), 0);
  EXPECT_EQ(Denoise_Destroy(denoise), 0);
  EXPECT_EQ(FileWriter_Destroy(writer), 0);
  const auto wav = testsupport::ReadWav(dir / "out.wav");
  ASSERT_TRUE(wav) << "the writer completes its file";
  EXPECT_GT(wav->data.size(), 0u);
}

}  // namespace

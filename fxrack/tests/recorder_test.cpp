// The recorder through its exports, on the virtual input device (a 1 kHz tone).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "fxrack.h"
#include "testsupport/child.h"
#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits up to two seconds for `done`.
template <typename Condition>
bool WaitFor(Condition done) {
  // Polls every 10 ms, 200 times; the last check after the loop lets a condition that turns true
  // during the final sleep still count.
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

TEST(Recorder, RecordsIntoACompleteWavFileAndKeepsTheDeviceUntilClose) {
  testsupport::TempDir dir;
  // Device 0 is used throughout, so at least one input device has to exist.
  ASSERT_GE(WaveIn_GetNumDevs(), 1);
  char name[32] = {};
  EXPECT_EQ(WaveIn_GetDeviceName(0, name), 1);
  EXPECT_GT(std::strlen(name), 0u);
  // An index past the device count returns 0 instead of 1.
  EXPECT_EQ(WaveIn_GetDeviceName(99, name), 0);

  const fs::path file = dir / "take.wav";
  // Mode 0 records into the file given to Init; mode 1, as the next case shows, only measures
  // levels.
  EXPECT_EQ(WaveIn_SetMode(0), 1);
  ASSERT_EQ(WaveIn_Init(0, file.c_str()), 1);
  EXPECT_EQ(WaveIn_GetErrorcode(), 0);
  // State reads 0 while initialised but idle and 1 while recording.
  EXPECT_EQ(WaveIn_GetState(), 0);
  ASSERT_EQ(WaveIn_Start(), 1);
  EXPECT_EQ(WaveIn_GetState(), 1);
  // Both levels rise above 0 only once captured buffers arrive, so this proves data flows before
  // the timed wait starts.
  ASSERT_TRUE(WaitFor([] { return WaveIn_GetLevelLeft() > 0 && WaveIn_GetLevelRight() > 0; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(WaveIn_Stop(), 1);
  // Stop returns before the recording ends, so the state is polled back to 0 before the file is
  // read.
  ASSERT_TRUE(WaitFor([] { return WaveIn_GetState() == 0; }));

  const auto wav = testsupport::ReadWav(file);
  ASSERT_TRUE(wav) << "a complete WAV file after Stop";
  EXPECT_EQ(wav->sampleRate, 44100u);
  EXPECT_EQ(wav->channels, 2u);
  // A 16-byte fmt chunk gives 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header,
  // 44 in all.
  EXPECT_EQ(wav->fmt.size(), 16u) << "the canonical 44-byte header";
  EXPECT_EQ(wav->dataDeclaredSize, wav->data.size());
  // Header plus data equals the file size, so nothing trails the data chunk.
  EXPECT_EQ(fs::file_size(file), 44 + wav->data.size());
  EXPECT_GE(wav->data.size(), 3u * 8192) << "at least the buffers of the wait";
  EXPECT_GT(testsupport::PeakAbs(wav->Samples16()), 1000);

  // Stop ends capture but not the device: the first Close returns 1, and a second finds nothing
  // and returns 0.
  EXPECT_EQ(WaveIn_Close(), 1) << "the device stayed open after the recording";
  EXPECT_EQ(WaveIn_Close(), 0) << "nothing left to close";
}

TEST(Recorder, MeasuringOnlyWritesNoFileAndTheModeGoesBackToRecording) {
  testsupport::TempDir dir;
  const fs::path file = dir / "none.wav";
  // Mode 1 measures levels without a file; its return value is not checked here.
  WaveIn_SetMode(1);
  ASSERT_EQ(WaveIn_Init(0, file.c_str()), 1);
  ASSERT_EQ(WaveIn_Start(), 1);
  ASSERT_TRUE(WaitFor([] { return WaveIn_GetLevelLeft() > 0; }));
  WaveIn_Stop();
  ASSERT_TRUE(WaitFor([] { return WaveIn_GetState() == 0; }));
  WaveIn_Close();
  // The measuring run must not have created the file at all.
  EXPECT_FALSE(fs::exists(file));

  // The mode went back to 0: this Init records to a file again.
  ASSERT_EQ(WaveIn_Init(0, file.c_str()), 1);
  ASSERT_EQ(WaveIn_Start(), 1);
  std::this_thread::sleep_for(100ms);
  WaveIn_Close();  // closing while recording also completes the file
  EXPECT_TRUE(testsupport::ReadWav(file).has_value());
}

TEST(Recorder, AFileThatCannotBeCreatedFailsInitWithCodeOne) {
  testsupport::TempDir dir;
  WaveIn_SetMode(0);
  // The missing folder makes file creation fail: Init returns 0 and the error code is 1.
  EXPECT_EQ(WaveIn_Init(0, (dir / "missing" / "x.wav").c_str()), 0);
  EXPECT_EQ(WaveIn_GetErrorcode(), 1);
  EXPECT_EQ(WaveIn_Init(0, nullptr), 0);
  // Device 42 does not exist, which gives error code 3.
  EXPECT_EQ(WaveIn_Init(42, (dir / "x.wav").c_str()), 0);
  EXPECT_EQ(WaveIn_GetErrorcode(), 3);
  EXPECT_FALSE(fs::exists(dir / "x.wav")) << "a failed Init leaves no file";
  // After only failed Inits, Start and Close both find nothing open and return 0.
  EXPECT_EQ(WaveIn_Start(), 0);
  EXPECT_EQ(WaveIn_Close(), 0);
}

}  // namespace

namespace {

// A recording onto a disk that fills up (here: under a file-size limit, in a child
// process) stops there, says why, and keeps every whole frame that went in as a
// complete WAV file.
TEST(Recorder, AFullDiskStopsTheRecordingAndKeepsWhatWentIn) {
  struct Case {
    const char* name;
    uint64_t sizeLimit;
  };
  const Case cases[] = {
      {"room for the header only", 44},
      {"room for a buffer and a part of the next", 44 + 10000},
      {"room ending inside a frame", 44 + 5001},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const fs::path file = dir / "take.wav";
    const auto outcome = testsupport::RunWithFileSizeLimit(c.sizeLimit, [&] {
      WaveIn_SetMode(0);
      // Exit code 1 marks a failed Init.
      if (WaveIn_Init(0, file.c_str()) != 1 || WaveIn_GetErrorcode() != 0) return 1;
      if (WaveIn_Start() != 1) return 2;
      // The write error has to stop the recording by itself; exit code 3 means it was still
      // recording after two seconds.
      if (!WaitFor([] { return WaveIn_GetState() == 0; })) return 3;  // still recording
      const int code = WaveIn_GetErrorcode();
      WaveIn_Stop();
      WaveIn_Close();
      // Exit 0 only when the recorder reports error code 6; any other code x comes out as 10 + x.
      return code == 6 ? 0 : 10 + code;
    });
    EXPECT_TRUE(outcome.ExitedWith(0))
        << c.name << ": exit " << outcome.exitCode << " (3: the recording went on, 1x: error code x)";
    // Only whole 4-byte frames are kept: 44 leaves 0, 44 + 10000 leaves 10000, and 44 + 5001 gives
    // 5001 / 4 * 4 = 5000.
    const uint64_t kept = (c.sizeLimit - 44) / 4 * 4;
    ASSERT_TRUE(fs::exists(file)) << c.name << ": the recording was thrown away";
    EXPECT_EQ(fs::file_size(file), 44 + kept) << c.name << ": the file keeps what fitted, whole frames";
    const auto wav = testsupport::ReadWav(file);
    ASSERT_TRUE(wav) << c.name;
    // The RIFF size counts everything after its first 8 bytes: 44 + kept - 8 = 36 + kept.
    EXPECT_EQ(wav->riffSize, 36 + kept) << c.name;
    EXPECT_EQ(wav->dataDeclaredSize, kept) << c.name;
    EXPECT_EQ(wav->data.size(), kept) << c.name;
    if (kept > 0) {
      EXPECT_GT(testsupport::PeakAbs(wav->Samples16()), 1000) << c.name << ": the tone";
    }
    size_t entries = 0;
    // Only the WAV file itself may remain in the folder.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u) << c.name << ": a temporary was left";
  }
}

}  // namespace

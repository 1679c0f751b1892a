// The recorder and the mixer-line meter on the virtual input device, which records
// input.wav from the test's working folder.
#include <filesystem>

#include <testsupport/child.h>
#include <testsupport/signals.h>

#include "device_support.h"

using namespace sonabus_test;
namespace fs = std::filesystem;

namespace {

// Left a square wave of +-16384, right a constant -3000: mean absolute values 16384 and
// 3000, peaks 16384 and 3000.
std::vector<int16_t> SquareInput(size_t frames) {
  return Frames(frames, [](size_t f) { return (f / 50) % 2 ? 16384 : -16384; },
                [](size_t) { return -3000; });
}

void WriteInput(const std::vector<int16_t>& samples) {
  testsupport::WritePcm16Wav("input.wav", 44100, 2, samples);
}

// Names in a folder, so that a test can tell that nothing was left behind.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class RecorderTest : public ::testing::Test {
 protected:
  ~RecorderTest() override {
    WaveIn_Close();
    WaveIn_SetMode(0);
    Mixer_Close();
  }
  testsupport::TempDir dir_;
};

}  // namespace

TEST_F(RecorderTest, DevicesAreListedByNumber) {
  EXPECT_EQ(WaveIn_GetNumDevs(), 1);
  char name[32];
  ASSERT_EQ(WaveIn_GetDeviceName(0, name), 1);
  EXPECT_STREQ(name, "Virtual");
  EXPECT_EQ(WaveIn_GetDeviceName(3, name), 0);
  EXPECT_EQ(WaveIn_GetDeviceName(0, nullptr), 0);
}

TEST_F(RecorderTest, MeasuringOnlyCreatesNoFileAndUpdatesBothLevels) {
  WriteInput(SquareInput(10 * 44100));
  const auto target = dir_ / "never.wav";
  ASSERT_EQ(WaveIn_SetMode(1), 1);
  ASSERT_EQ(WaveIn_Init(0, target.c_str()), 1);
  EXPECT_EQ(WaveIn_GetErrorcode(), 0);
  EXPECT_EQ(WaveIn_GetState(), 0);
  ASSERT_EQ(Mixer_Open(0), 1);
  Mixer_GetPeak();  // forget whatever an earlier test recorded
  ASSERT_EQ(WaveIn_Start(), 1);
  EXPECT_EQ(WaveIn_GetState(), 1);
  EXPECT_TRUE(WaitUntil([] { return WaveIn_GetLevelLeft() == 16384; }))
      << "left level " << WaveIn_GetLevelLeft();
  EXPECT_EQ(WaveIn_GetLevelRight(), 3000);
  EXPECT_EQ(Mixer_GetPeak(), 16384) << "the recording line's peak meter";
  EXPECT_EQ(Mixer_Close(), 0);
  EXPECT_EQ(Mixer_Close(), 5) << "nothing open";
  EXPECT_EQ(Mixer_GetPeak(), 0) << "not open";
  EXPECT_EQ(WaveIn_Stop(), 1);
  EXPECT_EQ(WaveIn_GetState(), 0);
  EXPECT_EQ(WaveIn_Close(), 0) << "the stop released the device";
  EXPECT_TRUE(Entries(dir_.path()).empty()) << "a file appeared";
}

TEST_F(RecorderTest, InitFailuresSetTheErrorCodeAndLeaveFilesAsTheyWere) {
  WriteInput(SquareInput(44100));
  EXPECT_EQ(WaveIn_Init(0, (dir_ / "no/such/folder/x.wav").c_str()), 0);
  EXPECT_EQ(WaveIn_GetErrorcode(), 1);
  EXPECT_EQ(WaveIn_Init(0, nullptr), 0);
  EXPECT_EQ(WaveIn_GetErrorcode(), 1);
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(WaveIn_Init(0, (dir_ / "folder").c_str()), 0) << "a folder is no WAV file";
  EXPECT_EQ(WaveIn_GetErrorcode(), 1);

  // A device that does not exist: the file that was there stays untouched.
  const auto existing = dir_ / "keep.wav";
  testsupport::WriteFileBytes(existing, testsupport::Bytes(1000, 0x42));
  EXPECT_EQ(WaveIn_Init(9, existing.c_str()), 0);
  EXPECT_EQ(WaveIn_GetErrorcode(), 3);
  EXPECT_EQ(testsupport::ReadFileBytes(existing), testsupport::Bytes(1000, 0x42));
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"folder", "keep.wav"}));
  EXPECT_EQ(WaveIn_Close(), 0);
  EXPECT_EQ(WaveIn_Start(), 0) << "nothing to start";
  EXPECT_EQ(WaveIn_GetState(), 0);

  EXPECT_EQ(Mixer_Open(4), 0) << "no such mixer";
}

// Recording into a file: after WaveIn_Stop the file is complete, its sizes match what
// was recorded, and what was recorded is the start of the input.
TEST_F(RecorderTest, StopLeavesAWavFileWhoseSizesMatchTheRecordedBytes) {
  const auto input = testsupport::Noise(31, 2, 20 * 44100, 0.6);
  WriteInput(input);
  const auto target = dir_ / "take.wav";
  testsupport::WriteFileBytes(target, testsupport::Bytes(77, 1));  // replaced at the end
  ASSERT_EQ(WaveIn_SetMode(0), 1);
  ASSERT_EQ(WaveIn_Init(0, target.c_str()), 1);
  ASSERT_EQ(WaveIn_Start(), 1);
  ASSERT_TRUE(WaitUntil([] { return WaveIn_GetLevelLeft() > 0; }));
  std::this_thread::sleep_for(150ms);  // about a second of device time
  EXPECT_EQ(WaveIn_GetState(), 1);
  EXPECT_EQ(WaveIn_Stop(), 1);
  EXPECT_EQ(WaveIn_GetState(), 0);
  EXPECT_EQ(WaveIn_Close(), 0);

  const auto bytes = testsupport::ReadFileBytes(target);
  ASSERT_GT(bytes.size(), 44u + 8192u);
  EXPECT_EQ(testsupport::GetU32(bytes.data() + 4), bytes.size() - 8) << "RIFF size";
  EXPECT_EQ(testsupport::GetU32(bytes.data() + 40), bytes.size() - 44) << "data size";
  const auto wav = testsupport::ReadWav(target);
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(wav->formatTag, 1);
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->sampleRate, 44100u);
  EXPECT_EQ(wav->bitsPerSample, 16);
  const auto recorded = wav->Samples16();
  ASSERT_LE(recorded.size(), input.size());
  EXPECT_EQ(recorded, std::vector<int16_t>(input.begin(), input.begin() + static_cast<long>(recorded.size())))
      << "the recording is not the start of the input";
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"take.wav"}) << "a temporary was left";

  // The mode went back to 0: the next Init records into a file again.
  const auto next = dir_ / "next.wav";
  ASSERT_EQ(WaveIn_Init(0, next.c_str()), 1);
  EXPECT_EQ(WaveIn_Close(), 1);
  const auto empty = testsupport::ReadWav(next);
  ASSERT_TRUE(empty.has_value()) << "closing before a start leaves a valid empty WAV file";
  EXPECT_TRUE(empty->data.empty());
}

TEST_F(RecorderTest, CloseWhileRecordingFinishesTheFile) {
  WriteInput(SquareInput(20 * 44100));
  const auto target = dir_ / "closed.wav";
  ASSERT_EQ(WaveIn_Init(0, target.c_str()), 1);
  ASSERT_EQ(WaveIn_Start(), 1);
  ASSERT_TRUE(WaitUntil([] { return WaveIn_GetLevelLeft() == 16384; }));
  EXPECT_EQ(WaveIn_Close(), 1);
  EXPECT_EQ(WaveIn_GetState(), 0);
  EXPECT_EQ(WaveIn_Close(), 0);
  const auto bytes = testsupport::ReadFileBytes(target);
  ASSERT_GE(bytes.size(), 44u + 8192u);
  EXPECT_EQ((bytes.size() - 44) % 8192, 0u) << "whole buffers only";
  EXPECT_EQ(testsupport::GetU32(bytes.data() + 40), bytes.size() - 44);
  const auto wav = testsupport::ReadWav(target);
  ASSERT_TRUE(wav.has_value());
  const auto expected = SquareInput(wav->data.size() / 4);
  EXPECT_EQ(wav->Samples16(), expected);
}

// A recording onto a disk that fills up (here: under a file-size limit, in a child
// process) stops there, says why, and keeps every whole frame that went in as a
// complete WAV file in place of the target.
TEST_F(RecorderTest, AFullDiskStopsTheRecordingAndKeepsWhatWentIn) {
  const auto input = testsupport::Noise(7, 2, 20 * 44100, 0.6);
  WriteInput(input);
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
    const auto target = dir_ / "take.wav";
    testsupport::WriteFileBytes(target, testsupport::Bytes(10, 7));
    const auto outcome = testsupport::RunWithFileSizeLimit(c.sizeLimit, [&] {
      if (WaveIn_Init(0, target.c_str()) != 1 || WaveIn_GetErrorcode() != 0) return 1;
      if (WaveIn_Start() != 1) return 2;
      if (!WaitUntil([] { return WaveIn_GetState() == 0; })) return 3;  // still recording
      const int code = WaveIn_GetErrorcode();
      WaveIn_Stop();
      WaveIn_Close();
      return code == 6 ? 0 : 10 + code;
    });
    EXPECT_TRUE(outcome.ExitedWith(0))
        << c.name << ": exit " << outcome.exitCode << " (3: the recording went on, 1x: error code x)";
    const uint64_t kept = (c.sizeLimit - 44) / 4 * 4;
    const auto bytes = testsupport::ReadFileBytes(target);
    ASSERT_EQ(bytes.size(), 44 + kept) << c.name << ": the file keeps what fitted, whole frames";
    EXPECT_EQ(testsupport::GetU32(bytes.data() + 4), bytes.size() - 8) << c.name << ": RIFF size";
    EXPECT_EQ(testsupport::GetU32(bytes.data() + 40), kept) << c.name << ": data size";
    const auto wav = testsupport::ReadWav(target);
    ASSERT_TRUE(wav.has_value()) << c.name;
    EXPECT_EQ(wav->Samples16(), std::vector<int16_t>(input.begin(), input.begin() + static_cast<long>(kept / 2)))
        << c.name << ": the recording is not the start of the input";
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"take.wav"}) << c.name << ": a temporary was left";
    fs::remove(target);
  }
}

// The mixer-line meter reads the recording line whenever it is open, also while this
// process records nothing, and goes on reading it around a recording.
TEST_F(RecorderTest, TheMixerLineMeterReadsTheLineWithoutARecording) {
  WriteInput(SquareInput(60 * 44100));
  ASSERT_EQ(Mixer_Open(0), 1);
  EXPECT_TRUE(WaitUntil([] { return Mixer_GetPeak() == 16384; })) << "no reading without a recording";

  // A recording takes the line over, and the meter reads through it and after it.
  WaveIn_SetMode(1);
  ASSERT_EQ(WaveIn_Init(0, nullptr), 1);
  ASSERT_EQ(WaveIn_Start(), 1);
  EXPECT_TRUE(WaitUntil([] { return WaveIn_GetLevelLeft() == 16384; }));
  EXPECT_TRUE(WaitUntil([] { return Mixer_GetPeak() == 16384; })) << "while recording";
  EXPECT_EQ(WaveIn_Stop(), 1);
  EXPECT_EQ(WaveIn_Close(), 0);
  Mixer_GetPeak();
  EXPECT_TRUE(WaitUntil([] { return Mixer_GetPeak() == 16384; })) << "after the recording";
  EXPECT_EQ(Mixer_Close(), 0);
  EXPECT_EQ(Mixer_GetPeak(), 0) << "closed";
}

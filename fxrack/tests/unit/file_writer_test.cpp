// The file writer as a sink: what it asks for, what it writes, and that a target only
// changes when a complete file is put in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "offline/file_writer.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace velmora::fxrack {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;

// Ends at 100000 frames with at most 65536 per request, so the requests are 65536, then 100000 -
// 65536 = 34464, then 0 once the end position is reached.
TEST(FileWriter, AsksForAtMost65536FramesUpToTheEndPosition) {
  TempDir dir;
  FileWriter writer;
  EXPECT_EQ(writer.Request(), 0) << "no file yet";
  ASSERT_EQ(writer.Init((dir / "out.wav").string(), 44100, 2, 16, 100000), 0);
  std::vector<float> block(2 * 65536, 0.25f);
  const int32_t expected[] = {65536, 34464, 0};
  for (int32_t wanted : expected) {
    ASSERT_EQ(writer.Request(), wanted);
    if (wanted) {
      EXPECT_EQ(writer.Process(wanted, block.data()), wanted);
    }
  }
  EXPECT_EQ(writer.Position(), 100000);
  ASSERT_TRUE(writer.Finish());
  const auto wav = testsupport::ReadWav(dir / "out.wav");
  ASSERT_TRUE(wav);
  // 100000 frames times 2 channels times 2 bytes gives 400000 data bytes.
  EXPECT_EQ(wav->data.size(), 400000u);
  EXPECT_EQ(wav->fmt.size(), 18u) << "an 18-byte format chunk";
  // The RIFF size excludes the 8 bytes of the RIFF tag and its own size field.
  EXPECT_EQ(wav->riffSize, std::filesystem::file_size(dir / "out.wav") - 8);
  // A value of 0.25 scaled to 16 bits is 0.25 * 32768 = 8192.
  EXPECT_EQ(wav->Samples16()[0], 8192);
}

TEST(FileWriter, ConvertsToTheFilesRateChannelsAndBits) {
  TempDir dir;
  FileWriter writer;
  // The end position of 44100 counts internal frames at 44100 Hz; at 22050 Hz they become 22050
  // file frames of 1 byte each.
  ASSERT_EQ(writer.Init((dir / "low.wav").string(), 22050, 1, 8, 44100), 0);
  std::vector<float> block(2 * 44100);
  for (size_t i = 0; i < 44100; ++i) {
    block[2 * i] = 0.5f;
    block[2 * i + 1] = 0.0f;
  }
  EXPECT_EQ(writer.Process(44100, block.data()), 44100);
  ASSERT_TRUE(writer.Finish());
  const auto wav = testsupport::ReadWav(dir / "low.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sampleRate, 22050u);
  EXPECT_EQ(wav->channels, 1u);
  EXPECT_EQ(wav->bitsPerSample, 8u);
  EXPECT_EQ(wav->blockAlign, 1u);
  EXPECT_EQ(wav->avgBytesPerSec, 22050u);
  ASSERT_EQ(wav->data.size(), 22050u);
  // The mean of 0.5 and 0.0 is 0.25, and 8-bit samples are centred on 128 with 128 steps per unit,
  // so 128 + 0.25 * 128 = 160.
  EXPECT_EQ(wav->data[100], 128 + 32) << "mono is the mean of both channels";
}

TEST(FileWriter, TargetChangesOnlyWhenTheFileIsComplete) {
  TempDir dir;
  const auto target = dir / "keep.wav";
  // Gives the target old contents that a premature write would overwrite.
  testsupport::WriteFileBytes(target, {1, 2, 3});
  std::vector<float> block(2 * 1000, 0.1f);
  {
    FileWriter writer;
    ASSERT_EQ(writer.Init(target.string(), 44100, 2, 16, 1000), 0);
    writer.Process(1000, block.data());
    EXPECT_EQ(ReadFileBytes(target), (testsupport::Bytes{1, 2, 3})) << "still the old file";
    // Abandoning discards the written frames, so the old bytes survive.
    writer.Abandon();
  }
  EXPECT_EQ(ReadFileBytes(target), (testsupport::Bytes{1, 2, 3}));
  {
    FileWriter writer;
    ASSERT_EQ(writer.Init(target.string(), 44100, 2, 16, 1000), 0);
    writer.Process(1000, block.data());
  }  // destroying the writer completes the file
  const auto wav = testsupport::ReadWav(target);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->data.size(), 4000u);
  // Exactly one entry remains in the folder, the completed target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator{}),
            1)
      << "no temporary left beside the file";
}

TEST(FileWriter, RefusesWhatItCannotCreateOrWrite) {
  TempDir dir;
  FileWriter writer;
  // Code 1 means the path cannot be created, code 2 a format it refuses: 24 bits, 3 channels or
  // rate 0.
  EXPECT_EQ(writer.Init((dir / "missing" / "x.wav").string(), 44100, 2, 16, 10), 1);
  EXPECT_EQ(writer.Init(dir.path().string(), 44100, 2, 16, 10), 1) << "a folder";
  EXPECT_EQ(writer.Init((dir / "a.wav").string(), 44100, 2, 24, 10), 2);
  EXPECT_EQ(writer.Init((dir / "a.wav").string(), 44100, 3, 16, 10), 2);
  EXPECT_EQ(writer.Init((dir / "a.wav").string(), 0, 2, 16, 10), 2);
  std::vector<float> block(20, 0.1f);
  EXPECT_EQ(writer.Request(), 0);
  EXPECT_EQ(writer.Process(10, block.data()), 0) << "writes nothing without a file";
  // A failed Init leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "a.wav"));
}

}  // namespace
}  // namespace velmora::fxrack

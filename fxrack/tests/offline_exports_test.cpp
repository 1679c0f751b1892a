// The file writer and the whole-file operations as a caller sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "fxrack.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace {

using testsupport::TempDir;

std::vector<int32_t> g_percents;
int32_t g_cancelAfter = -1;  // calls to answer 0 before answering 1; -1 never cancels

int32_t RecordPercent(int32_t percent) {
  g_percents.push_back(percent);
  return g_cancelAfter >= 0 && static_cast<int32_t>(g_percents.size()) > g_cancelAfter ? 1 : 0;
}

void ResetProgress(int32_t cancelAfter = -1) {
  g_percents.clear();
  g_cancelAfter = cancelAfter;
}

// Frame i holds i - 20000 on the left and its negation on the right.
std::vector<int16_t> CountingFrames(size_t frames) {
  std::vector<int16_t> s(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = static_cast<int16_t>(static_cast<int>(i) - 20000);
    s[2 * i + 1] = static_cast<int16_t>(20000 - static_cast<int>(i));
  }
  return s;
}

TEST(FileWriterExports, WritesTheFileWhenDestroyed) {
  TempDir dir;
  FxrackHandle writer = Object_Create(FXRACK_FILEWRITER);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(FileWriter_Init(writer, (dir / "w.wav").c_str(), 44100, 2, 16, 1000), 0);
  EXPECT_EQ(FileWriter_SetEndPos(writer, 2000), 0);
  EXPECT_EQ(FileWriter_GetPosition(writer), 0);
  EXPECT_EQ(FileWriter_Init(writer, (dir / "no" / "w.wav").c_str(), 44100, 2, 16, 1000), 1);
  EXPECT_EQ(FileWriter_Init(writer, nullptr, 44100, 2, 16, 1000), 1);
  EXPECT_EQ(FileWriter_Init(writer, (dir / "w.wav").c_str(), 22050, 1, 8, 1000), 0);
  EXPECT_EQ(FileWriter_Destroy(writer), 0);
  const auto wav = testsupport::ReadWav(dir / "w.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sampleRate, 22050u);
  EXPECT_TRUE(wav->data.empty());

  EXPECT_EQ(FileWriter_Init(nullptr, "x.wav", 44100, 2, 16, 10), 8);
  EXPECT_EQ(FileWriter_SetEndPos(nullptr, 10), 8);
  EXPECT_EQ(FileWriter_GetPosition(nullptr), 0);
  EXPECT_EQ(FileWriter_Destroy(nullptr), 8);
  FxrackHandle other = Object_Create(FXRACK_DENOISE);
  EXPECT_EQ(FileWriter_SetEndPos(other, 10), 8) << "another kind is refused";
  Denoise_Destroy(other);
}

TEST(ReverseFile, WritesTheLastWholeBlocksFirstThenTheRestReversed) {
  TempDir dir;
  const size_t frames = 40000;
  const std::vector<int16_t> in = CountingFrames(frames);
  testsupport::WritePcm16Wav(dir / "in.wav", 44100, 2, in);
  ResetProgress();
  EXPECT_EQ(ReverseFile((dir / "in.wav").c_str(), (dir / "out.wav").c_str(), RecordPercent), 0);
  EXPECT_EQ(g_percents, (std::vector<int32_t>{81, 100}));
  const auto wav = testsupport::ReadWav(dir / "out.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sampleRate, 44100u);
  const std::vector<int16_t> out = wav->Samples16();
  ASSERT_EQ(out.size(), in.size());
  for (size_t k = 0; k < frames; ++k) {
    // 7232 .. 39999 reversed, then 0 .. 7231 reversed.
    const size_t from = k < 32768 ? 39999 - k : 7231 - (k - 32768);
    ASSERT_EQ(out[2 * k], in[2 * from]) << "frame " << k;
    ASSERT_EQ(out[2 * k + 1], in[2 * from + 1]) << "frame " << k;
  }
}

TEST(ReverseFile, ACancelOrAnUnreadableSourceLeavesTheDestinationAlone) {
  TempDir dir;
  testsupport::WritePcm16Wav(dir / "in.wav", 44100, 2, CountingFrames(70000));
  ResetProgress(0);
  ReverseFile((dir / "in.wav").c_str(), (dir / "new.wav").c_str(), RecordPercent);
  EXPECT_EQ(g_percents.size(), 1u) << "the first answer of 1 ends the work";
  EXPECT_FALSE(std::filesystem::exists(dir / "new.wav"));

  testsupport::WriteFileBytes(dir / "old.wav", {9, 9, 9});
  ResetProgress(1);
  ReverseFile((dir / "in.wav").c_str(), (dir / "old.wav").c_str(), RecordPercent);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "old.wav"), (testsupport::Bytes{9, 9, 9}));

  testsupport::WriteFileBytes(dir / "junk.wav", {1, 2, 3, 4});
  ReverseFile((dir / "junk.wav").c_str(), (dir / "old.wav").c_str(), nullptr);
  ReverseFile((dir / "in.wav").c_str(), (dir / "in.wav").c_str(), nullptr);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "old.wav"), (testsupport::Bytes{9, 9, 9}));
  EXPECT_EQ(testsupport::ReadWav(dir / "in.wav")->data.size(), 70000u * 4) << "not its own destination";
  EXPECT_EQ(ReverseFile(nullptr, nullptr, nullptr), 0);
}

TEST(ScanWave, FindsLeadingSilenceTheGainAndTheEndOfSound) {
  TempDir dir;
  const size_t frames = 100000;
  std::vector<int16_t> s(2 * frames, 0);
  for (size_t i = 1000; i < 60000; ++i) {
    s[2 * i] = static_cast<int16_t>(i % 2 ? 16384 : -1000);
    s[2 * i + 1] = 500;
  }
  testsupport::WritePcm16Wav(dir / "half.wav", 44100, 2, s);
  ResetProgress();
  float gain = -1;
  int32_t leading = -1, end = -1;
  EXPECT_EQ(ScanWave((dir / "half.wav").c_str(), RecordPercent, &gain, &leading, &end), 0);
  EXPECT_FLOAT_EQ(gain, 1.98f);
  EXPECT_EQ(leading, 1000);
  EXPECT_EQ(end, 60000);
  EXPECT_EQ(g_percents, (std::vector<int32_t>{32, 65, 98, 100}));

  s[2 * 50000] = -32768;  // a peak of 1.0
  testsupport::WritePcm16Wav(dir / "full.wav", 44100, 2, s);
  ScanWave((dir / "full.wav").c_str(), nullptr, &gain, &leading, &end);
  EXPECT_EQ(gain, 0.0f);

  ResetProgress(0);
  ScanWave((dir / "half.wav").c_str(), RecordPercent, &gain, &leading, &end);
  EXPECT_EQ(gain, 0.0f) << "a cancelled scan reports no gain";
  EXPECT_EQ(g_percents.size(), 1u);

  testsupport::WritePcm16Wav(dir / "silent.wav", 44100, 2, std::vector<int16_t>(2000, 0));
  ScanWave((dir / "silent.wav").c_str(), nullptr, &gain, &leading, &end);
  EXPECT_TRUE(std::isinf(gain));
  EXPECT_EQ(leading, 1000);
  EXPECT_EQ(end, 1000) << "short files have no backward pass";

  ScanWave((dir / "none.wav").c_str(), nullptr, &gain, &leading, &end);
  EXPECT_EQ(gain, 0.0f);
  EXPECT_EQ(leading, 0);
}

}  // namespace

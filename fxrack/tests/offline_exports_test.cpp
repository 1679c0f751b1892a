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

// Every percent passed to RecordPercent, in the order the calls came.
std::vector<int32_t> g_percents;
int32_t g_cancelAfter = -1;  // calls to answer 0 before answering 1; -1 never cancels

// Records the percent, then answers 1 once the number of calls exceeds g_cancelAfter. With 0 the
// first call answers 1; with 1 the first answers 0 and the second 1.
int32_t RecordPercent(int32_t percent) {
  g_percents.push_back(percent);
  return g_cancelAfter >= 0 && static_cast<int32_t>(g_percents.size()) > g_cancelAfter ? 1 : 0;
}

// Called before each operation whose progress calls are checked, so earlier calls are not counted.
void ResetProgress(int32_t cancelAfter = -1) {
  g_percents.clear();
  g_cancelAfter = cancelAfter;
}

// Frame i holds i - 20000 on the left and its negation on the right.
std::vector<int16_t> CountingFrames(size_t frames) {
  // Frame 0 holds -20000 and 20000, and frame 39999 holds 19999 and -19999. Up to 40000 frames
  // every left value is different, so a frame's position can be read back from its value.
  std::vector<int16_t> s(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = static_cast<int16_t>(static_cast<int>(i) - 20000);
    s[2 * i + 1] = static_cast<int16_t>(20000 - static_cast<int>(i));
  }
  return s;
}

// Only the last successful Init counts: the file read back has 22050 Hz and no data, since no
// block was ever written. The two failed Inits, with a missing directory and a null path, answer
// 1.
TEST(FileWriterExports, WritesTheFileWhenDestroyed) {
  TempDir dir;
  FxrackHandle writer = Object_Create(FXRACK_FILEWRITER);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(FileWriter_Init(writer, (dir / "w.wav").c_str(), 44100, 2, 16, 1000), 0);
  EXPECT_EQ(FileWriter_SetEndPos(writer, 2000), 0);
  // The position is 0 before any block has arrived.
  EXPECT_EQ(FileWriter_GetPosition(writer), 0);
  EXPECT_EQ(FileWriter_Init(writer, (dir / "no" / "w.wav").c_str(), 44100, 2, 16, 1000), 1);
  EXPECT_EQ(FileWriter_Init(writer, nullptr, 44100, 2, 16, 1000), 1);
  EXPECT_EQ(FileWriter_Init(writer, (dir / "w.wav").c_str(), 22050, 1, 8, 1000), 0);
  EXPECT_EQ(FileWriter_Destroy(writer), 0);
  const auto wav = testsupport::ReadWav(dir / "w.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sampleRate, 22050u);
  EXPECT_TRUE(wav->data.empty());

  // A null writer gives 8 for every action and 0 for the position.
  EXPECT_EQ(FileWriter_Init(nullptr, "x.wav", 44100, 2, 16, 10), 8);
  EXPECT_EQ(FileWriter_SetEndPos(nullptr, 10), 8);
  EXPECT_EQ(FileWriter_GetPosition(nullptr), 0);
  EXPECT_EQ(FileWriter_Destroy(nullptr), 8);
  FxrackHandle other = Object_Create(FXRACK_DENOISE);
  // A handle of another kind is refused with 8, just like a null one.
  EXPECT_EQ(FileWriter_SetEndPos(other, 10), 8) << "another kind is refused";
  Denoise_Destroy(other);
}

// 40000 frames are reversed. The last 32768 frames (32768 x 4 = 131072 bytes) come out first,
// reversed, then the remaining 7232 frames, also reversed.
TEST(ReverseFile, WritesTheLastWholeBlocksFirstThenTheRestReversed) {
  TempDir dir;
  const size_t frames = 40000;
  const std::vector<int16_t> in = CountingFrames(frames);
  testsupport::WritePcm16Wav(dir / "in.wav", 44100, 2, in);
  ResetProgress();
  EXPECT_EQ(ReverseFile((dir / "in.wav").c_str(), (dir / "out.wav").c_str(), RecordPercent), 0);
  // Progress after the first part is 32768 / 40000 = 81.92 %, truncated to 81, followed by 100.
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
  // The first progress call answers 1, so exactly one call is made and new.wav is never created.
  ResetProgress(0);
  ReverseFile((dir / "in.wav").c_str(), (dir / "new.wav").c_str(), RecordPercent);
  EXPECT_EQ(g_percents.size(), 1u) << "the first answer of 1 ends the work";
  EXPECT_FALSE(std::filesystem::exists(dir / "new.wav"));

  testsupport::WriteFileBytes(dir / "old.wav", {9, 9, 9});
  // The second progress call cancels, and the old destination keeps its three bytes.
  ResetProgress(1);
  ReverseFile((dir / "in.wav").c_str(), (dir / "old.wav").c_str(), RecordPercent);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "old.wav"), (testsupport::Bytes{9, 9, 9}));

  testsupport::WriteFileBytes(dir / "junk.wav", {1, 2, 3, 4});
  // A 4-byte source that is not a WAV leaves the destination as it was. Reversing a file onto
  // itself leaves all 70000 frames of in.wav in place.
  ReverseFile((dir / "junk.wav").c_str(), (dir / "old.wav").c_str(), nullptr);
  ReverseFile((dir / "in.wav").c_str(), (dir / "in.wav").c_str(), nullptr);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "old.wav"), (testsupport::Bytes{9, 9, 9}));
  EXPECT_EQ(testsupport::ReadWav(dir / "in.wav")->data.size(), 70000u * 4) << "not its own destination";
  // All-null arguments are answered with 0.
  EXPECT_EQ(ReverseFile(nullptr, nullptr, nullptr), 0);
}

// The source is cut short (to a tenth) while an operation reads it: a source that cannot
// deliver what its header promised is a failure, and the destination stays as it was.
std::filesystem::path g_cutSource;
// The source size after the cut: 44 bytes plus a tenth of the data, which for 300000 frames is 44
// + 120000 = 120044 bytes.
uint64_t g_cutToBytes = 0;
// The first progress call shrinks the source and clears the path, so later calls do nothing. It
// answers 0, so the operation continues with the shortened file.
int32_t CutSourceShort(int32_t) {
  if (!g_cutSource.empty()) std::filesystem::resize_file(g_cutSource, g_cutToBytes);
  g_cutSource.clear();
  return 0;
}
// TimeStretchOffline's progress callback takes two ints, and this one forwards the second to
// CutSourceShort.
int32_t CutSourceShortInStage(int32_t, int32_t percent) { return CutSourceShort(percent); }

TEST(OfflineOperations, ASourceCutShortWhileReadLeavesTheDestinationAlone) {
  TempDir dir;
  const size_t frames = 300000;
  const testsupport::Bytes old{5, 6, 7, 8};
  // Both operations run against a fresh source and a fresh four-byte destination.
  for (const char* operation : {"reverse", "time stretch"}) {
    testsupport::WritePcm16Wav(dir / "in.wav", 44100, 2, CountingFrames(frames));
    testsupport::WriteFileBytes(dir / "out.wav", old);
    g_cutSource = dir / "in.wav";
    g_cutToBytes = 44 + frames * 4 / 10;
    if (std::string(operation) == "reverse") {
      ReverseFile((dir / "in.wav").c_str(), (dir / "out.wav").c_str(), CutSourceShort);
    } else {
      TimeStretchOffline((dir / "in.wav").c_str(), (dir / "out.wav").c_str(), 150, 1, 0,
                         CutSourceShortInStage);
    }
    // An empty path shows that the callback ran and the cut actually happened.
    EXPECT_TRUE(g_cutSource.empty()) << operation << ": the source was never cut";
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "out.wav"), old)
        << operation << ": the destination was replaced although the source was cut short";
    // Only in.wav and out.wav may remain in the directory, so any other file counts as a leftover.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2u) << operation << ": a temporary was left";
  }
}

// The offline operations read files through the loader of WaveFile_LoadFile: every file it
// loads they read as it plays them, every file it refuses they refuse.
TEST(OfflineOperations, AcceptAndRefuseTheFilesThatWaveFileDoes) {
  // One set of 16-bit stereo samples is written under several headers. Each header must be loaded
  // or refused by WaveFile and by the offline operations alike.
  TempDir dir;
  const size_t frames = 5000;
  std::vector<int16_t> samples(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    // The left channel peaks near 12000, which sets the gain that ScanWave is expected to find.
    samples[2 * i] = static_cast<int16_t>(12000 * std::sin(0.05 * static_cast<double>(i)));
    samples[2 * i + 1] = static_cast<int16_t>(-6000 * std::sin(0.03 * static_cast<double>(i)));
  }
  const testsupport::Bytes data = testsupport::ToBytes(samples);

  testsupport::WavSpec extensible;
  // Format tag 0xFFFE, with cbSize written and the extensible fields in fmtExtra.
  extensible.formatTag = 0xFFFE;
  extensible.writeCbSize = true;
  extensible.fmtExtra = {16, 0, 3, 0, 0, 0,  // valid bits, channel mask
                         1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  testsupport::WavSpec noBlockAlign;
  // A block align of 0 in the header makes the file refused.
  noBlockAlign.blockAlign = 0;
  // A second format chunk (8-bit mono 22050 Hz) after the first: the first one counts.
  testsupport::Bytes secondFmt;
  testsupport::PutU16(secondFmt, 1);
  testsupport::PutU16(secondFmt, 1);
  testsupport::PutU32(secondFmt, 22050);
  testsupport::PutU32(secondFmt, 22050);
  testsupport::PutU16(secondFmt, 1);
  testsupport::PutU16(secondFmt, 8);
  testsupport::WavSpec twoFormats;
  // The extra format chunk is placed between the first format chunk and the data.
  twoFormats.chunksBeforeData = {{"fmt ", secondFmt, std::nullopt}};
  testsupport::WavSpec tooSlow;
  // 999 Hz is refused while 1000 Hz loads, which checks the boundary from both sides.
  tooSlow.sampleRate = 999;
  testsupport::WavSpec slowest;
  slowest.sampleRate = 1000;

  struct Case {
    const char* name;
    testsupport::WavSpec spec;
    bool loads;
    // Only when this is set are the reversed samples and the gain compared with the written ones.
    // At 1000 Hz the file loads, but this is false.
    bool cdSamples;  // read as the 44.1 kHz stereo samples written
  };
  const Case cases[] = {
      {"extensible 16-bit PCM", extensible, true, true},
      {"block align 0", noBlockAlign, false, false},
      {"two format chunks", twoFormats, true, true},
      {"999 Hz", tooSlow, false, false},
      {"1000 Hz", slowest, true, false},
  };
  for (const Case& c : cases) {
    const auto in = dir / "in.wav";
    testsupport::WriteWav(in, c.spec, data);
    FxrackHandle file = Object_Create(FXRACK_WAVEFILE);
    const int32_t loaded = WaveFile_LoadFile(file, in.c_str());
    // The frame count is read before the handle is destroyed and used as the expected length
    // below.
    const int32_t dataFrames = WaveFile_GetDataSize(file);
    WaveFile_Destroy(file);
    // A load answers 0, and a refused file answers 2.
    ASSERT_EQ(loaded, c.loads ? 0 : 2) << c.name << ": WaveFile_LoadFile";

    // Outputs from the previous case are removed so that the exists checks only see this case's
    // results.
    std::filesystem::remove(dir / "reversed.wav");
    std::filesystem::remove(dir / "stretched.wav");
    ReverseFile(in.c_str(), (dir / "reversed.wav").c_str(), nullptr);
    TimeStretchOffline(in.c_str(), (dir / "stretched.wav").c_str(), 100, 0, 0, nullptr);
    float gain = -1;
    int32_t leading = -1, end = -1;
    ScanWave(in.c_str(), nullptr, &gain, &leading, &end);
    // A refused file creates neither output, and ScanWave reports a gain of 0 and an end of 0.
    if (!c.loads) {
      EXPECT_FALSE(std::filesystem::exists(dir / "reversed.wav")) << c.name << ": reversed";
      EXPECT_FALSE(std::filesystem::exists(dir / "stretched.wav")) << c.name << ": stretched";
      EXPECT_EQ(gain, 0.0f) << c.name;
      EXPECT_EQ(end, 0) << c.name;
      continue;
    }
    const auto reversed = testsupport::ReadWav(dir / "reversed.wav");
    ASSERT_TRUE(reversed) << c.name << ": nothing reversed";
    // The reversed data holds 4 bytes for each frame WaveFile reported, whatever the source's
    // rate.
    EXPECT_EQ(reversed->data.size(), 4u * static_cast<size_t>(dataFrames)) << c.name;
    EXPECT_TRUE(testsupport::ReadWav(dir / "stretched.wav")) << c.name << ": nothing stretched";
    EXPECT_GT(end, 0) << c.name;
    if (c.cdSamples) {
      EXPECT_EQ(end, dataFrames) << c.name;
      const std::vector<int16_t> out = reversed->Samples16();
      ASSERT_EQ(out.size(), samples.size()) << c.name;
      for (size_t k = 0; k < frames; ++k) {
        // Output frame k is source frame frames - 1 - k.
        ASSERT_EQ(out[2 * k], samples[2 * (frames - 1 - k)]) << c.name << ": frame " << k;
      }
      // 0.99 x 32768 / 12000 is about 2.704.
      EXPECT_NEAR(gain, 0.99f * 32768.0f / 12000.0f, 0.01f) << c.name;
    }
  }
}

// ScanWave reports the gain that brings the loudest sample to 0.99 of full scale, the number of
// leading silent frames, and the frame after the last sound.
TEST(ScanWave, FindsLeadingSilenceTheGainAndTheEndOfSound) {
  TempDir dir;
  const size_t frames = 100000;
  std::vector<int16_t> s(2 * frames, 0);
  // Frames 1000 to 59999 sound. The left channel alternates between 16384 and -1000, and the right
  // holds 500.
  for (size_t i = 1000; i < 60000; ++i) {
    s[2 * i] = static_cast<int16_t>(i % 2 ? 16384 : -1000);
    s[2 * i + 1] = 500;
  }
  testsupport::WritePcm16Wav(dir / "half.wav", 44100, 2, s);
  ResetProgress();
  float gain = -1;
  int32_t leading = -1, end = -1;
  EXPECT_EQ(ScanWave((dir / "half.wav").c_str(), RecordPercent, &gain, &leading, &end), 0);
  // The peak is 16384, half of 32768, so the gain is 0.99 x 2 = 1.98.
  EXPECT_FLOAT_EQ(gain, 1.98f);
  EXPECT_EQ(leading, 1000);
  EXPECT_EQ(end, 60000);
  // Progress over 100000 frames at steps of 32768 frames: 32768, 65536 and 98304 give 32, 65 and
  // 98 after truncation, then 100.
  EXPECT_EQ(g_percents, (std::vector<int32_t>{32, 65, 98, 100}));

  // With a sample at full scale, the reported gain is 0.
  s[2 * 50000] = -32768;  // a peak of 1.0
  testsupport::WritePcm16Wav(dir / "full.wav", 44100, 2, s);
  ScanWave((dir / "full.wav").c_str(), nullptr, &gain, &leading, &end);
  EXPECT_EQ(gain, 0.0f);

  // Cancelling at the first progress call leaves the gain at 0 after exactly one call.
  ResetProgress(0);
  ScanWave((dir / "half.wav").c_str(), RecordPercent, &gain, &leading, &end);
  EXPECT_EQ(gain, 0.0f) << "a cancelled scan reports no gain";
  EXPECT_EQ(g_percents.size(), 1u);

  // 2000 zero samples make 1000 silent frames. With no peak the gain is infinite, and both leading
  // and end equal the whole length.
  testsupport::WritePcm16Wav(dir / "silent.wav", 44100, 2, std::vector<int16_t>(2000, 0));
  ScanWave((dir / "silent.wav").c_str(), nullptr, &gain, &leading, &end);
  EXPECT_TRUE(std::isinf(gain));
  EXPECT_EQ(leading, 1000);
  EXPECT_EQ(end, 1000) << "short files have no backward pass";

  // A file that does not exist gives a gain of 0 and 0 leading frames.
  ScanWave((dir / "none.wav").c_str(), nullptr, &gain, &leading, &end);
  EXPECT_EQ(gain, 0.0f);
  EXPECT_EQ(leading, 0);
}

}  // namespace

/*
 * Tests a file source end to end. Load accepts playable WAV files and refuses the rest. Read
 * delivers frames from a range, with looping, positioning and resampling to the internal rate,
 * both straight from the file and from an in-memory copy, and the feeding thread started by Play
 * pushes blocks to a connected sink. Each test writes its files into its own temporary directory,
 * and each frame carries its index in the left channel and the index's negative in the right, so
 * every delivered frame shows where it came from. The global cache limit is set to 0 around every
 * test, so only tests that raise it read from a cache.
 */
#include "sources/file_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "block_recorder.h"
#include "core/globals.h"
#include "core/result.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace velmora::fxrack {
namespace {

using testing::BlockRecorder;
using testing::EventuallyTrue;
using testsupport::Bytes;
using testsupport::TempDir;
using testsupport::WavSpec;

// Stereo 16-bit frames whose left sample is the frame index and right its negative, so
// every delivered frame tells where it came from.
std::vector<int16_t> IndexFrames(size_t frames) {
  std::vector<int16_t> s(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = static_cast<int16_t>(i);
    s[2 * i + 1] = static_cast<int16_t>(-static_cast<int>(i));
  }
  return s;
}

// Recovers the index from the left sample, relying on a 16-bit sample s being read as s / 32768.
int FrameIndex(const std::vector<float>& frames, size_t j) {
  return static_cast<int>(std::lround(frames[2 * j] * 32768.0f));
}

class FileSourceTest : public ::testing::Test {
 protected:
  // Set both before and after each test, so no test sees a cache limit that another test set.
  void SetUp() override { SetCacheLimitFrames(0); }
  void TearDown() override { SetCacheLimitFrames(0); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  TempDir dir_;
};

TEST_F(FileSourceTest, LoadRefusesWhatItCannotPlay) {
  const Bytes pcm(400, 0);
  auto write = [&](const std::string& name, WavSpec spec, const Bytes& data) {
    testsupport::WriteWav(Path(name), spec, data);
    return Path(name);
  };
  // Each spec changes one field of a default valid header: ADPCM format tag 2, 24-bit samples,
  // three channels, or a format chunk declared as only 14 bytes.
  WavSpec adpcm;
  adpcm.formatTag = 2;
  adpcm.bitsPerSample = 4;
  adpcm.blockAlign = 1024;
  WavSpec bits24;
  bits24.bitsPerSample = 24;
  WavSpec threeChannels;
  threeChannels.channels = 3;
  WavSpec shortFormat;
  shortFormat.fmtDeclaredSize = 14;
  Bytes notRiff(64, 'x');
  testsupport::WriteFileBytes(Path("garbage.wav"), notRiff);
  Bytes riffNotWave = testsupport::BuildWav(WavSpec{}, pcm);
  // Bytes 8 to 11 hold the RIFF form type; replacing WAVE leaves a RIFF file that is not a wave.
  std::memcpy(riffNotWave.data() + 8, "AVI ", 4);
  testsupport::WriteFileBytes(Path("avi.wav"), riffNotWave);
  Bytes noData = testsupport::BuildWav(WavSpec{}, pcm);
  // The 36 bytes are the 12-byte RIFF header plus the 8-byte chunk header and 16 bytes of format.
  noData.resize(36);  // header and format only
  testsupport::WriteFileBytes(Path("nodata.wav"), noData);
  // A directory and a named pipe carry a .wav name but must be refused as impossible to open.
  std::filesystem::create_directory(Path("folder.wav"));
  ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0600), 0);

  struct Case {
    std::string path;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {Path("missing.wav"), FXRACK_LOAD_CANNOT_OPEN},
      {Path("folder.wav"), FXRACK_LOAD_CANNOT_OPEN},
      {Path("pipe.wav"), FXRACK_LOAD_CANNOT_OPEN},
      {"", FXRACK_LOAD_CANNOT_OPEN},
      {Path("garbage.wav"), FXRACK_LOAD_NOT_USABLE_WAVE},
      {Path("avi.wav"), FXRACK_LOAD_NOT_USABLE_WAVE},
      {Path("nodata.wav"), FXRACK_LOAD_NOT_USABLE_WAVE},
      {write("adpcm.wav", adpcm, pcm), FXRACK_LOAD_NOT_USABLE_WAVE},
      {write("24bit.wav", bits24, Bytes(600, 0)), FXRACK_LOAD_NOT_USABLE_WAVE},
      {write("3ch.wav", threeChannels, Bytes(600, 0)), FXRACK_LOAD_NOT_USABLE_WAVE},
      {write("short-fmt.wav", shortFormat, pcm), FXRACK_LOAD_NOT_USABLE_WAVE},
  };
  // Each case first loads a good file, so the checks below show that a failed load drops the
  // earlier file instead of keeping it.
  for (const Case& c : cases) {
    FileSource source;
    testsupport::WritePcm16Wav(Path("good.wav"), 44100, 2, IndexFrames(100));
    ASSERT_EQ(source.Load(Path("good.wav")), FXRACK_LOADED);
    EXPECT_EQ(source.Load(c.path), c.result) << c.path;
    EXPECT_EQ(source.DataFrames(), 0) << c.path << ": a failed load leaves nothing";
    EXPECT_EQ(source.Play(), FXRACK_NOTHING_TO_DO) << c.path;
  }
}

TEST_F(FileSourceTest, ExtensiblePcmAndOddChunksLoad) {
  WavSpec spec;
  // Format tag 0xFFFE with an extension of 22 bytes: 16 valid bits, a channel mask, and a 16-byte
  // sub-format whose first two bytes hold 1.
  spec.formatTag = 0xFFFE;
  spec.writeCbSize = true;
  Bytes extra;
  testsupport::PutU16(extra, 16);          // valid bits
  testsupport::PutU32(extra, 3);           // channel mask
  testsupport::PutU16(extra, 1);           // sub-format: PCM
  for (int i = 0; i < 14; ++i) extra.push_back(static_cast<uint8_t>(i));
  spec.fmtExtra = extra;
  // An odd-length chunk ahead of the data must be stepped over to find the data.
  spec.chunksBeforeData.push_back({"LIST", Bytes(7, 'a'), std::nullopt});
  testsupport::WriteWav(Path("ext.wav"), spec, testsupport::ToBytes(IndexFrames(500)));
  FileSource source;
  ASSERT_EQ(source.Load(Path("ext.wav")), FXRACK_LOADED);
  EXPECT_EQ(source.DataFrames(), 500);
  std::vector<float> block(2 * 10);
  source.SetPos(100);
  ASSERT_EQ(source.Read(10, block.data()), 10);
  EXPECT_EQ(FrameIndex(block, 0), 100);
  // The right channel holds -100 and comes back as exactly -100 / 32768.
  EXPECT_EQ(block[1], -100.0f / 32768.0f);
}

TEST_F(FileSourceTest, ADataSizeBeyondTheFileEndsWithTheFile) {
  WavSpec spec;
  // The data chunk claims 1,000,000 bytes but the file holds only 300 frames; the frame count
  // follows the file.
  spec.dataDeclaredSize = 1000000;
  testsupport::WriteWav(Path("cut.wav"), spec, testsupport::ToBytes(IndexFrames(300)));
  FileSource source;
  ASSERT_EQ(source.Load(Path("cut.wav")), FXRACK_LOADED);
  EXPECT_EQ(source.DataFrames(), 300);
  std::vector<float> block(2 * 400);
  ASSERT_EQ(source.Play(), FXRACK_OK);
  source.Stop();
  // Play and Stop come first; Read then returns the 300 frames, then 0 at the end.
  EXPECT_EQ(source.Read(400, block.data()), 300);
  EXPECT_EQ(source.Read(400, block.data()), 0);
}

TEST_F(FileSourceTest, DataSizeCountsInternalFrames) {
  // 1000 mono 8-bit samples at 22050 Hz count as 2000 frames at the internal rate.
  testsupport::WritePcm8Wav(Path("mono8.wav"), 22050, 1, std::vector<uint8_t>(1000, 128));
  FileSource source;
  ASSERT_EQ(source.Load(Path("mono8.wav")), FXRACK_LOADED);
  EXPECT_EQ(source.DataFrames(), 2000);
  // CloseFile leaves no data behind.
  source.CloseFile();
  EXPECT_EQ(source.DataFrames(), 0);
}

// Both ways of reading: from the file and from memory.
class FileSourceReading : public FileSourceTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Load(FileSource& source, const std::string& path) {
    // A limit of 2^30 frames makes the cached case hold the whole file in memory.
    if (GetParam()) SetCacheLimitFrames(1 << 30);
    ASSERT_EQ(source.Load(path), FXRACK_LOADED);
    ASSERT_EQ(source.cached(), GetParam());
  }
};

TEST_P(FileSourceReading, ALoopedRangeDeliversPassAfterPass) {
  testsupport::WritePcm16Wav(Path("index.wav"), 44100, 2, IndexFrames(4000));
  FileSource source;
  Load(source, Path("index.wav"));
  source.SetRange(1000, 2000, 1);
  ASSERT_EQ(source.Play(), FXRACK_OK);
  ASSERT_EQ(source.Stop(), FXRACK_OK);
  // Position 0 is the range start, frame 1000.
  source.SetPos(0);
  std::vector<float> block(2 * 3000);
  ASSERT_EQ(source.Read(3000, block.data()), 3000);
  // 3000 frames are three passes over the 1000-frame range.
  for (size_t j = 0; j < 3000; ++j)
    ASSERT_EQ(FrameIndex(block, j), 1000 + static_cast<int>(j % 1000)) << "frame " << j;
}

TEST_P(FileSourceReading, WithoutLoopTheRangeEndsAndEndZeroMeansTheWholeFile) {
  testsupport::WritePcm16Wav(Path("index.wav"), 44100, 2, IndexFrames(4000));
  FileSource source;
  Load(source, Path("index.wav"));
  source.SetRange(1000, 2000, 0);
  source.SetPos(0);
  std::vector<float> block(2 * 3000);
  // Without looping, reading stops after frame 1999, and the next read returns 0.
  EXPECT_EQ(source.Read(3000, block.data()), 1000);
  EXPECT_EQ(FrameIndex(block, 999), 1999);
  EXPECT_EQ(source.Read(3000, block.data()), 0);

  // Range 3500 to 0 gives 500 frames, up to the last frame, 3999.
  source.SetRange(3500, 0, 0);
  source.SetPos(0);
  EXPECT_EQ(source.Read(3000, block.data()), 500) << "end 0 plays to the end of the data";
  EXPECT_EQ(FrameIndex(block, 499), 3999);
}

TEST_P(FileSourceReading, SetPosCountsFromTheRangeStartAndANullBufferOnlyMoves) {
  testsupport::WritePcm16Wav(Path("index.wav"), 44100, 2, IndexFrames(4000));
  FileSource source;
  Load(source, Path("index.wav"));
  source.SetRange(100, 0, 0);
  source.SetPos(50);
  // Range start 100 plus position 50 is frame 150; a null buffer skips 200 frames, so the next
  // read starts at frame 350.
  EXPECT_EQ(source.Read(200, nullptr), 200);
  std::vector<float> block(2 * 4);
  ASSERT_EQ(source.Read(4, block.data()), 4);
  EXPECT_EQ(FrameIndex(block, 0), 350);
}

TEST_P(FileSourceReading, LowerRatesAreResampled) {
  // A slow ramp at 22050 Hz: every internal frame lies on the line through its neighbours.
  std::vector<int16_t> ramp(2 * 3000);
  // Both channels hold 4i at 22050 Hz; at twice the rate, frame j should read 2j, with the
  // in-between frames lying on the ramp.
  for (size_t i = 0; i < 3000; ++i) ramp[2 * i] = ramp[2 * i + 1] = static_cast<int16_t>(4 * i);
  testsupport::WritePcm16Wav(Path("ramp.wav"), 22050, 2, ramp);
  FileSource source;
  Load(source, Path("ramp.wav"));
  EXPECT_EQ(source.DataFrames(), 6000);
  source.SetPos(0);
  std::vector<float> block(2 * 4410);
  ASSERT_EQ(source.Read(4410, block.data()), 4410);
  for (size_t j = 0; j + 1 < 4410; ++j)
    ASSERT_NEAR(block[2 * j] * 32768.0f, 2.0f * j, 0.01f) << "frame " << j;
}

INSTANTIATE_TEST_SUITE_P(FromFileAndCache, FileSourceReading, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Cached" : "FromFile"; });

TEST_F(FileSourceTest, CachingFollowsTheLimitAndTheFlag) {
  testsupport::WritePcm16Wav(Path("short.wav"), 44100, 2, IndexFrames(1000));
  FileSource source;
  // A file of exactly the limit is not cached and a limit of 1001 lets it in, but
  // SetCacheAllowed(false) wins over the limit.
  SetCacheLimitFrames(1000);
  ASSERT_EQ(source.Load(Path("short.wav")), FXRACK_LOADED);
  EXPECT_FALSE(source.cached()) << "not shorter than the limit";
  SetCacheLimitFrames(1001);
  ASSERT_EQ(source.Load(Path("short.wav")), FXRACK_LOADED);
  EXPECT_TRUE(source.cached());
  source.SetCacheAllowed(false);
  ASSERT_EQ(source.Load(Path("short.wav")), FXRACK_LOADED);
  EXPECT_FALSE(source.cached()) << "caching not allowed";
}

TEST_F(FileSourceTest, TheFeedingThreadPushesTheWholeFileThenFinishes) {
  testsupport::WritePcm16Wav(Path("index.wav"), 44100, 2, IndexFrames(10000));
  FileSource source;
  ASSERT_EQ(source.Load(Path("index.wav")), FXRACK_LOADED);
  // The sink asks for 4096 frames, so the 10000 frames arrive as 4096 + 4096 + 1808.
  BlockRecorder sink(4096);
  source.Connect(&sink);
  ASSERT_EQ(source.Play(), FXRACK_OK);
  // Polls until the thread has pushed the whole file and ended.
  ASSERT_TRUE(EventuallyTrue([&] { return source.GetState() == SourceObject::kStoppedOrEnded; }));
  EXPECT_EQ(sink.blocks(), (std::vector<int32_t>{4096, 4096, 1808}));
  const std::vector<float> got = sink.samples();
  ASSERT_EQ(got.size(), 2u * 10000);
  for (size_t j = 0; j < 10000; ++j) ASSERT_EQ(FrameIndex(got, j), static_cast<int>(j));
  // After the end, Stop still reports OK once; a second Stop finds nothing playing.
  EXPECT_EQ(source.Stop(), FXRACK_OK);
  EXPECT_EQ(source.Stop(), FXRACK_NOT_PLAYING);
}

TEST_F(FileSourceTest, LoadingWhilePlayingIsSerialisedWithReading) {
  testsupport::WritePcm16Wav(Path("a.wav"), 44100, 2, IndexFrames(2000));
  // b.wav holds unsigned 8-bit samples of 200, which read as (200 - 128) / 128 = 72 / 128 in both
  // channels.
  testsupport::WritePcm8Wav(Path("b.wav"), 11025, 1, std::vector<uint8_t>(3000, 200));
  FileSource source;
  ASSERT_EQ(source.Load(Path("a.wav")), FXRACK_LOADED);
  // Loops over the whole file, so the thread keeps reading through every load.
  source.SetRange(0, 0, 1);
  BlockRecorder sink(512);
  source.Connect(&sink);
  ASSERT_EQ(source.Play(), FXRACK_OK);
  ASSERT_TRUE(EventuallyTrue([&] { return sink.frames() > 0; }));
  for (int i = 0; i < 50; ++i) {
    // Alternates loads 1 ms apart while the thread reads, each followed by a fresh looped range.
    ASSERT_EQ(source.Load(Path(i % 2 ? "a.wav" : "b.wav")), FXRACK_LOADED);
    source.SetRange(0, 0, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(source.Stop(), FXRACK_OK);
  // Every frame came whole from one file or the other.
  const std::vector<float> got = sink.samples();
  for (size_t j = 0; j < got.size() / 2; ++j) {
    // A frame from a has a right sample equal to the negative of its left and an index below 2000;
    // a frame from b has 72 / 128 in both channels. A frame mixed from the two files fails both
    // tests.
    const bool fromA = got[2 * j] == -got[2 * j + 1] && FrameIndex(got, j) < 2000;
    const bool fromB = got[2 * j] == 72.0f / 128.0f && got[2 * j + 1] == got[2 * j];
    ASSERT_TRUE(fromA || fromB) << "frame " << j;
  }
}

}  // namespace
}  // namespace velmora::fxrack

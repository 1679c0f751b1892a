// Reading WAV headers through GetWaveInfo and MP3InitStream: fields, chunk search and
// the codes for files that are missing, short or without data.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encode_api.h"
#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace {

using encodetest::Api;
using testsupport::Bytes;

// A filler chunk of `size` bytes that the header reader has to step over; its contents never
// matter to the tests that use it.
testsupport::Chunk Junk(const std::string& id, size_t size) {
  return testsupport::Chunk{id, Bytes(size, 0x5A), std::nullopt};
}

// Raw data-chunk bytes for a 440 Hz stereo tone at 44100 Hz, `frames` sample frames long; only the
// headers around it are under test here.
Bytes ToneData(size_t frames) {
  return testsupport::ToBytes(testsupport::Tone(440, 44100, 2, frames));
}

// Each case lists the expected fields in WaveFormatInfo order: format tag, channels, rate, bytes
// per second, block align, bits, cbSize. The default spec gives 44100 × 4 = 176400 bytes per
// second. The mono 8-bit spec gives 22050 × 1 = 22050 with block align 1. The oversized case
// expects cbSize to read 3000 while the extra bytes stay outside the 18-byte record.
TEST(EncodeHeader, FillsTheFirst18BytesOfTheFmtBody) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    testsupport::WavSpec spec;
    WaveFormatInfo expected;
  };
  testsupport::WavSpec plain;
  testsupport::WavSpec withCbSize;
  withCbSize.channels = 1;
  withCbSize.sampleRate = 22050;
  withCbSize.bitsPerSample = 8;
  withCbSize.writeCbSize = true;
  testsupport::WavSpec extensible;
  extensible.formatTag = 0xFFFE;
  extensible.writeCbSize = true;
  extensible.fmtExtra = Bytes(22, 1);
  // Far more format bytes than any format record holds.
  testsupport::WavSpec oversized = extensible;
  oversized.fmtExtra = Bytes(3000, 0xEE);
  const Case cases[] = {
      {"16-byte fmt", plain, {1, 2, 44100, 176400, 4, 16, 0}},
      {"18-byte fmt", withCbSize, {1, 1, 22050, 22050, 1, 8, 0}},
      {"extensible", extensible, {0xFFFE, 2, 44100, 176400, 4, 16, 22}},
      {"3000 extra bytes", oversized, {0xFFFE, 2, 44100, 176400, 4, 16, 3000}},
  };
  for (const Case& c : cases) {
    const auto path = dir / (std::string(c.name) + ".wav");
    testsupport::WriteWav(path, c.spec, ToneData(100));
    WaveFormatInfo info;
    // The 0xCC fill exposes any field the call leaves unwritten, which a zeroed struct could hide
    // behind an expected zero.
    std::memset(&info, 0xCC, sizeof info);
    ASSERT_EQ(Api().GetWaveInfo(path.c_str(), &info), 0) << c.name;
    EXPECT_EQ(info.wFormatTag, c.expected.wFormatTag) << c.name;
    EXPECT_EQ(info.nChannels, c.expected.nChannels) << c.name;
    EXPECT_EQ(info.nSamplesPerSec, c.expected.nSamplesPerSec) << c.name;
    EXPECT_EQ(info.nAvgBytesPerSec, c.expected.nAvgBytesPerSec) << c.name;
    EXPECT_EQ(info.nBlockAlign, c.expected.nBlockAlign) << c.name;
    EXPECT_EQ(info.wBitsPerSample, c.expected.wBitsPerSample) << c.name;
    EXPECT_EQ(info.cbSize, c.expected.cbSize) << c.name;
  }
}

TEST(EncodeHeader, ShortFmtBodyReadsAsZerosBeyondItsEnd) {
  testsupport::TempDir dir;
  Bytes file;
  testsupport::PutU32(file, 0x46464952);  // "RIFF"
  testsupport::PutU32(file, 40);
  testsupport::PutU32(file, 0x45564157);  // "WAVE"
  testsupport::PutU32(file, 0x20746d66);  // "fmt "
  testsupport::PutU32(file, 10);
  // A 10-byte fmt body holds format 1, channels 2 and rate bytes 44 AC 00 00 (44100), then 9 9.
  // Those two bytes land in the low half of nAvgBytesPerSec and give 0x0909; everything after them
  // must read as zero, not as the "data" header that follows.
  for (uint8_t b : {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 9, 9}) file.push_back(b);
  testsupport::PutU32(file, 0x61746164);  // "data"
  testsupport::PutU32(file, 0);
  testsupport::WriteFileBytes(dir / "short-fmt.wav", file);
  WaveFormatInfo info;
  std::memset(&info, 0xCC, sizeof info);
  ASSERT_EQ(Api().GetWaveInfo((dir / "short-fmt.wav").c_str(), &info), 0);
  EXPECT_EQ(info.wFormatTag, 1);
  EXPECT_EQ(info.nChannels, 2);
  EXPECT_EQ(info.nSamplesPerSec, 44100u);
  EXPECT_EQ(info.nAvgBytesPerSec, 0x0909u);
  EXPECT_EQ(info.nBlockAlign, 0);
  EXPECT_EQ(info.wBitsPerSample, 0);
  EXPECT_EQ(info.cbSize, 0);
}

// With seven or fewer filler chunks ahead of the data chunk, both GetWaveInfo and MP3InitStream
// return 0. With eight or twelve, both return 70, so a data chunk that far back is not found.
TEST(EncodeHeader, DataChunkIsSearchedAmongTheFirstEightHeaders) {
  testsupport::TempDir dir;
  for (size_t before : {0u, 1u, 7u, 8u, 12u}) {
    testsupport::WavSpec spec;
    // Sizes 10, 12, 14 and so on are all even, so pad bytes play no part here; the next test
    // covers an odd size.
    for (size_t i = 0; i < before; ++i) spec.chunksBeforeData.push_back(Junk("junk", 10 + i * 2));
    const auto path = dir / ("chunks" + std::to_string(before) + ".wav");
    testsupport::WriteWav(path, spec, ToneData(1000));
    WaveFormatInfo info{};
    const int32_t expected = before <= 7 ? 0 : 70;
    EXPECT_EQ(Api().GetWaveInfo(path.c_str(), &info), expected)
        << before << " chunks before the data chunk";
    const auto params = encodetest::Params(1, 128, 128);
    const int32_t init = Api().MP3InitStream(path.c_str(), (dir / "out.mp3").c_str(), &params);
    // Released after every attempt, succeeded or not, so the next iteration's init starts with no
    // prepared job.
    Api().MP3DeInitStream();
    EXPECT_EQ(init, expected) << before << " chunks before the data chunk (MP3InitStream)";
  }
}

// Chunks are skipped by their size field alone, so a chunk of odd size is followed
// directly by the next header, with no pad byte between.
TEST(EncodeHeader, OddSizedChunkIsSkippedWithoutPadByte) {
  testsupport::TempDir dir;
  const Bytes samples = ToneData(4410);
  Bytes file;
  testsupport::PutU32(file, 0x46464952);
  // A RIFF size of 0 still reads, so the reader does not depend on that field.
  testsupport::PutU32(file, 0);
  testsupport::PutU32(file, 0x45564157);
  testsupport::PutU32(file, 0x20746d66);
  testsupport::PutU32(file, 16);
  testsupport::PutU16(file, 1);
  testsupport::PutU16(file, 2);
  testsupport::PutU32(file, 44100);
  testsupport::PutU32(file, 176400);
  testsupport::PutU16(file, 4);
  testsupport::PutU16(file, 16);
  testsupport::PutU32(file, 0x4b4e554a);  // "JUNK"
  // The seven bytes 'a' to 'g' put the data header at an odd offset. A reader that skipped a pad
  // byte would start one byte into the "data" id.
  testsupport::PutU32(file, 7);
  for (int i = 0; i < 7; ++i) file.push_back(static_cast<uint8_t>('a' + i));
  testsupport::PutU32(file, 0x61746164);
  testsupport::PutU32(file, static_cast<uint32_t>(samples.size()));
  file.insert(file.end(), samples.begin(), samples.end());
  const auto path = dir / "odd.wav";
  testsupport::WriteFileBytes(path, file);

  WaveFormatInfo info{};
  ASSERT_EQ(Api().GetWaveInfo(path.c_str(), &info), 0);
  EXPECT_EQ(info.nSamplesPerSec, 44100u);
  const encodetest::JobRun run = encodetest::RunJob(path, dir / "odd.mp3", encodetest::Params(1, 128, 128));
  ASSERT_EQ(run.initCode, 0);
  // -1024 is the status the job ends on when it finishes; RunJob polls until the status turns
  // negative.
  EXPECT_EQ(run.finalStatus, -1024);
}

TEST(EncodeHeader, ShortAndMissingFilesGiveTheirCodes) {
  testsupport::TempDir dir;
  // A default WAV has a 12-byte RIFF header, an 8-byte fmt header and a 16-byte fmt body. The
  // prefixes therefore cut at 19 (inside the fmt header), 30 (inside the body), 36 (right after
  // fmt) and 40 (halfway through the data header).
  const Bytes whole = testsupport::BuildWav(testsupport::WavSpec{}, ToneData(100));
  auto prefix = [&](size_t n) { return Bytes(whole.begin(), whole.begin() + static_cast<long>(n)); };
  testsupport::WavSpec hugeFmt;
  // A declared size of 0x7FFFFFF0 points far past the end of a small file; the test expects 30,
  // the same code as a file cut short.
  hugeFmt.fmtDeclaredSize = 0x7FFFFFF0;
  testsupport::WavSpec hugeChunk;
  hugeChunk.chunksBeforeData.push_back({"LIST", Bytes(4, 0), 0x7FFFFFF0u});
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t expected;
  };
  const Case cases[] = {
      {"empty file", {}, 30},
      {"RIFF fields cut", prefix(19), 30},
      {"fmt body cut", prefix(30), 30},
      {"no chunk after fmt", prefix(36), 30},
      {"chunk header cut", prefix(40), 30},
      {"fmt size beyond the file", testsupport::BuildWav(hugeFmt, ToneData(100)), 30},
      {"chunk size beyond the file", testsupport::BuildWav(hugeChunk, ToneData(100)), 30},
  };
  for (const Case& c : cases) {
    const auto path = dir / "case.wav";
    testsupport::WriteFileBytes(path, c.bytes);
    WaveFormatInfo info{};
    EXPECT_EQ(Api().GetWaveInfo(path.c_str(), &info), c.expected) << c.name;
  }
  WaveFormatInfo info{};
  // A missing file, a folder and a null path all give 10 rather than 30.
  EXPECT_EQ(Api().GetWaveInfo((dir / "missing.wav").c_str(), &info), 10) << "missing file";
  EXPECT_EQ(Api().GetWaveInfo(dir.path().c_str(), &info), 10) << "a folder";
  EXPECT_EQ(Api().GetWaveInfo(nullptr, &info), 10) << "no path";
}

TEST(EncodeHeader, LongPathsAreUsedWhole) {
  testsupport::TempDir dir;
  std::filesystem::path folder = dir.path();
  for (int i = 0; i < 6; ++i) folder /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(folder);
  const auto source = folder / "tone.wav";
  const auto target = folder / "tone.mp3";
  // Six 60-character folder levels push the path past 300 characters; the assertion keeps the test
  // from passing on a short path.
  ASSERT_GT(source.string().size(), 300u);
  testsupport::WriteWav(source, testsupport::WavSpec{}, ToneData(44100));
  WaveFormatInfo info{};
  ASSERT_EQ(Api().GetWaveInfo(source.c_str(), &info), 0);
  EXPECT_EQ(info.nSamplesPerSec, 44100u);
  const encodetest::JobRun run = encodetest::RunJob(source, target, encodetest::Params(1, 128, 128));
  ASSERT_EQ(run.initCode, 0);
  EXPECT_EQ(run.finalStatus, -1024);
  // One second at 128 kbps is 128000 / 8 = 16000 bytes, so more than 10000 bytes shows the tone
  // was encoded into the long target path.
  EXPECT_GT(std::filesystem::file_size(target), 10000u) << "the MP3 is written at the full path";
}

// Reading another file's header leaves a prepared job alone.
TEST(EncodeHeader, WaveInfoDoesNotDisturbAPreparedJob) {
  testsupport::TempDir dir;
  testsupport::WriteWav(dir / "a.wav", testsupport::WavSpec{}, ToneData(44100));
  testsupport::WavSpec other;
  other.sampleRate = 22050;
  testsupport::WriteWav(dir / "b.wav", other, ToneData(100));
  const auto params = encodetest::Params(1, 128, 128);
  // a.wav (44100 Hz, one second) is prepared first. Reading b.wav at 22050 Hz in between must
  // leave that job as it was, and it still finishes with -1024.
  ASSERT_EQ(Api().MP3InitStream((dir / "a.wav").c_str(), (dir / "a.mp3").c_str(), &params), 0);
  WaveFormatInfo info{};
  ASSERT_EQ(Api().GetWaveInfo((dir / "b.wav").c_str(), &info), 0);
  EXPECT_EQ(info.nSamplesPerSec, 22050u);
  Api().StartEncoding();
  int32_t status = 0;
  // Polling stops on the first negative status or after 20000 sleeps of 1 ms, about 20 seconds, so
  // a stuck job fails the test instead of hanging it.
  for (int i = 0; i < 20000 && (status = Api().GetEncodeStatus()) >= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Api().MP3DeInitStream();
  EXPECT_EQ(status, -1024);
}

}  // namespace

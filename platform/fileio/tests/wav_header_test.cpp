/*
 * Tests the little-endian helpers and the PCM WAV header writer against files built independently
 * by testsupport::BuildWav. PcmWavHeader returns the header bytes for a format, a RIFF size and a
 * data size, with either a 16- or an 18-byte fmt chunk. WritePcmWavHeader writes such a header
 * with zero sizes, and WriteWavSizes fills in both sizes after the data is written. That lets a
 * file be written before its length is known.
 */
#include "fileio/wav_header.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/bytes.h"
#include "fileio/open.h"
#include "fileio/write.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace fileio = velmora::fileio;

namespace {

using testsupport::Bytes;

TEST(LittleEndian, ReadsAndWritesTheLowByteFirst) {
  const uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(fileio::ReadLe16(bytes), 0x5678);
  EXPECT_EQ(fileio::ReadLe32(bytes), 0x12345678u);
  const uint8_t high[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(fileio::ReadLe16(high), 0xFFFF);
  // Every byte is 0xFF, so a byte read as signed and then widened would give the wrong result
  // here.
  EXPECT_EQ(fileio::ReadLe32(high), 0xFFFFFFFFu) << "the top byte must not sign-extend";

  uint8_t out[4] = {};
  fileio::WriteLe32(out, 0xA1B2C3D4u);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
  fileio::WriteLe16(out, 0xBEEF);
  // After writing 0xA1B2C3D4, WriteLe16 may change only the first two bytes; the upper B2 A1
  // remain.
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xEF, 0xBE, 0xB2, 0xA1})) << "only two bytes change";
}

// The header must be the first bytes of the file the test library builds from the same
// format, whatever the format and with either length of fmt chunk.
TEST(PcmWavHeader, MatchesAnIndependentlyBuiltFile) {
  struct Case {
    const char* name;
    fileio::WavPcmFormat format;
    fileio::FmtChunk fmt;
  };
  const Case cases[] = {
      {"CD format", fileio::kCdWavFormat, fileio::FmtChunk::kPcm16},
      {"mono 8-bit 8 kHz", {1, 8000, 8}, fileio::FmtChunk::kPcm16},
      {"mono 16-bit 22.05 kHz", {1, 22050, 16}, fileio::FmtChunk::kPcm16},
      {"stereo 8-bit 96 kHz, 18-byte fmt", {2, 96000, 8}, fileio::FmtChunk::kPcm18},
      {"CD format, 18-byte fmt", fileio::kCdWavFormat, fileio::FmtChunk::kPcm18},
  };
  const Bytes data(1000, 0x11);
  for (const Case& c : cases) {
    testsupport::WavSpec spec;
    spec.channels = c.format.channels;
    spec.sampleRate = c.format.sampleRate;
    spec.bitsPerSample = c.format.bitsPerSample;
    // An 18-byte fmt chunk carries the extra 2-byte cbSize field.
    spec.writeCbSize = c.fmt == fileio::FmtChunk::kPcm18;
    const Bytes file = testsupport::BuildWav(spec, data);
    const size_t headerBytes = fileio::WavHeaderBytes(c.fmt);
    // The built file must be exactly header plus data, so its first headerBytes bytes are the
    // whole header.
    ASSERT_EQ(file.size(), headerBytes + data.size()) << c.name;

    // The RIFF size excludes the 8 bytes of the "RIFF" id and the size field itself; for the CD
    // format with a 16-byte fmt it is 44 + 1000 - 8 = 1036.
    const auto riffSize = static_cast<uint32_t>(file.size() - 8);
    const std::vector<uint8_t> header =
        fileio::PcmWavHeader(c.format, riffSize, static_cast<uint32_t>(data.size()), c.fmt);
    EXPECT_EQ(header, Bytes(file.begin(), file.begin() + static_cast<long>(headerBytes)))
        << c.name;
    EXPECT_EQ(fileio::ReadLe32(header.data() + fileio::DataSizeOffset(c.fmt)), data.size())
        << c.name << ": the data size sits where DataSizeOffset says";
  }
  EXPECT_EQ(fileio::kWavHeaderBytes, 44u);
  // 44 bytes plus the 2-byte cbSize.
  EXPECT_EQ(fileio::WavHeaderBytes(fileio::FmtChunk::kPcm18), 46u);
}

TEST(PcmWavHeader, SizesAreWrittenAsGiven) {
  const std::vector<uint8_t> empty = fileio::PcmWavHeader(fileio::kCdWavFormat, 0, 0);
  EXPECT_EQ(fileio::ReadLe32(empty.data() + 4), 0u);
  // With a 16-byte fmt, the RIFF size sits at offset 4 and the data size at offset 40.
  EXPECT_EQ(fileio::ReadLe32(empty.data() + 40), 0u);
  const std::vector<uint8_t> full =
      fileio::PcmWavHeader(fileio::kCdWavFormat, 0xFFFFFFFFu, 0xFFFFFFDBu);
  EXPECT_EQ(fileio::ReadLe32(full.data() + 4), 0xFFFFFFFFu);
  EXPECT_EQ(fileio::ReadLe32(full.data() + 40), 0xFFFFFFDBu);
}

// A header written with empty sizes and completed once the data is in: the finished
// file reads back as the test library's own file with the same sound.
TEST(WavSizes, CompleteAHeaderWrittenBeforeTheData) {
  testsupport::TempDir dir;
  // 4410 frames of 4 bytes each (16-bit stereo).
  const Bytes data(4410 * 4, 0x7F);
  for (const fileio::FmtChunk fmt : {fileio::FmtChunk::kPcm16, fileio::FmtChunk::kPcm18}) {
    const std::string path = (dir / "out.wav").string();
    {
      fileio::StdioFile file = fileio::CreateRegularFile(path);
      ASSERT_TRUE(file);
      // The header goes in first with both sizes 0 and is completed once the data is in.
      ASSERT_TRUE(fileio::WritePcmWavHeader(file.get(), fileio::kCdWavFormat, 0, 0, fmt));
      ASSERT_TRUE(fileio::WriteAll(file.get(), data.data(), data.size()));
      // For the 16-byte fmt: 44 - 8 + 17640 = 17676.
      const auto riffSize = static_cast<uint32_t>(fileio::WavHeaderBytes(fmt) - 8 + data.size());
      ASSERT_TRUE(
          fileio::WriteWavSizes(file.get(), riffSize, static_cast<uint32_t>(data.size()), fmt));
      // Closing inside the scope flushes the stream before the file is read back.
      ASSERT_TRUE(fileio::CloseChecked(file));
    }
    testsupport::WavSpec spec;
    spec.writeCbSize = fmt == fileio::FmtChunk::kPcm18;
    // Only writeCbSize is set, so the default WavSpec must describe the CD format for the bytes to
    // match.
    EXPECT_EQ(testsupport::ReadFileBytes(path), testsupport::BuildWav(spec, data))
        << "fmt chunk of " << static_cast<uint32_t>(fmt) << " bytes";
  }
}

TEST(WavSizes, AFailedWriteIsReported) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "a.wav", Bytes(44, 0));
  // Opened with OpenRegularFile's default access, so the positioned write of the sizes is expected
  // to fail.
  fileio::StdioFile readOnly = fileio::OpenRegularFile((dir / "a.wav").string());
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(fileio::WriteWavSizes(readOnly.get(), 36, 0));
  // A null stream is reported as a failure.
  EXPECT_FALSE(fileio::WriteLe32At(nullptr, 4, 1));
}

}  // namespace

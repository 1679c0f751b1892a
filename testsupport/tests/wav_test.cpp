/*
 * Writes WAV files using BuildWav's options and reads them back with ReadWav. The tests check both
 * raw header bytes at fixed offsets and the parsed fields.
 */
#include <gtest/gtest.h>

#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

using namespace testsupport;

TEST(Wav, OddChunksReadBackAsWritten) {
  TempDir dir;
  WavSpec spec;
  spec.formatTag = 0x0011;  // IMA ADPCM: any tag is written as given
  spec.channels = 1;
  spec.sampleRate = 22050;
  spec.bitsPerSample = 4;
  spec.blockAlign = 512;
  spec.avgBytesPerSec = 11100;
  spec.fmtExtra = {0xF9, 0x03};
  spec.chunksBeforeFmt = {{"JUNK", Bytes(3, 0xAA), std::nullopt}};
  spec.chunksBeforeData = {{"LIST", Bytes{'I', 'N', 'F', 'O', 'x'}, std::nullopt},
                           {"fact", Bytes{1, 2, 3, 4}, std::nullopt}};
  spec.chunksAfterData = {{"id3 ", Bytes(7, 0x55), std::nullopt}};
  const Bytes data = {1, 2, 3, 4, 5};  // odd-sized data gets a pad byte
  WriteWav(dir / "odd.wav", spec, data);

  const Bytes raw = ReadFileBytes(dir / "odd.wav");
  ASSERT_EQ(GetU32(raw.data() + 4), raw.size() - 8) << "RIFF size covers the file";
  // The odd bodies are JUNK with 3 bytes, LIST with 5, data with 5 and id3 with 7. Each pad byte
  // makes its chunk even.
  EXPECT_EQ(raw.size() % 2, 0u) << "every odd chunk is padded";

  const auto wav = ReadWav(dir / "odd.wav");
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(wav->formatTag, 0x0011);
  EXPECT_EQ(wav->channels, 1);
  EXPECT_EQ(wav->sampleRate, 22050u);
  EXPECT_EQ(wav->avgBytesPerSec, 11100u);
  EXPECT_EQ(wav->blockAlign, 512);
  EXPECT_EQ(wav->bitsPerSample, 4);
  EXPECT_EQ(wav->fmt.size(), 20u) << "18-byte record plus two extra bytes";
  EXPECT_EQ(GetU16(wav->fmt.data() + 16), 2) << "cbSize counts the extra bytes";
  EXPECT_EQ(wav->data, data);

  std::vector<std::string> ids;
  for (const Chunk& c : wav->chunks) ids.push_back(c.id);
  // The order follows BuildWav: chunks before fmt, fmt, chunks before data, data, then chunks
  // after data.
  EXPECT_EQ(ids, (std::vector<std::string>{"JUNK", "fmt ", "LIST", "fact", "data", "id3 "}));
  EXPECT_EQ(wav->chunks[0].data, Bytes(3, 0xAA));
  EXPECT_EQ(wav->chunks[5].data, Bytes(7, 0x55));
}

TEST(Wav, LyingSizesAreWrittenAsToldAndReadClipped) {
  TempDir dir;
  WavSpec spec;
  spec.dataDeclaredSize = 1000000;
  spec.riffDeclaredSize = 36;
  const Bytes data(16, 7);
  WriteWav(dir / "liar.wav", spec, data);

  const Bytes raw = ReadFileBytes(dir / "liar.wav");
  // Only the 16 real bytes follow the 44-byte header, although 1000000 is declared. Offset 40 is
  // the data size field.
  EXPECT_EQ(raw.size(), 44u + 16u);
  EXPECT_EQ(GetU32(raw.data() + 4), 36u);
  EXPECT_EQ(GetU32(raw.data() + 40), 1000000u);

  const auto wav = ReadWav(dir / "liar.wav");
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(wav->dataDeclaredSize, 1000000u);
  EXPECT_EQ(wav->data, data) << "the reader stops at the end of the file";
}

TEST(Wav, CanonicalPcmHeader) {
  TempDir dir;
  WritePcm16Wav(dir / "pcm.wav", 44100, 2, {1, -1, 32767, -32768});
  const Bytes raw = ReadFileBytes(dir / "pcm.wav");
  ASSERT_EQ(raw.size(), 44u + 8u);
  // In the canonical layout, the 12-byte RIFF header and the 24-byte fmt chunk put the data id at
  // offset 36.
  EXPECT_EQ(std::string(raw.begin() + 36, raw.begin() + 40), "data");
  EXPECT_EQ(GetU32(raw.data() + 16), 16u) << "plain PCM has a 16-byte fmt chunk";
  // Offset 28 is the byte rate: 44100 frames of 4 bytes each.
  EXPECT_EQ(GetU32(raw.data() + 28), 176400u);
  const auto wav = ReadWav(dir / "pcm.wav");
  ASSERT_TRUE(wav.has_value());
  // 32767 and -32768 check that the extremes survive the little-endian round trip.
  EXPECT_EQ(wav->Samples16(), (std::vector<int16_t>{1, -1, 32767, -32768}));
}

TEST(Wav, RejectsWhatIsNotWave) {
  TempDir dir;
  // The empty and text files fail the 12-byte or RIFF check, and the AVI form fails the WAVE
  // check. The bare WAVE header has neither a fmt nor a data chunk.
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"empty", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"riff without wave", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
      {"wave without chunks", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
  };
  for (const auto& [name, bytes] : cases) {
    WriteFileBytes(dir / "x.wav", bytes);
    EXPECT_FALSE(ReadWav(dir / "x.wav").has_value()) << name;
  }
}

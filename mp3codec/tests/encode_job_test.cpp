// The encoding job end to end: the MP3 it writes compared with the lame command line,
// the conversion rule, the tag, the VBR header, status values, cancellation and failures.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encode_api.h"
#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/tools.h"
#include "testsupport/wav.h"

namespace {

using encodetest::Api;
using encodetest::Frame;
using encodetest::Frames;
using encodetest::JobRun;
using encodetest::Params;
using encodetest::RunJob;
using testsupport::Bytes;

// Music-like test material: two tones plus a little noise, so the encoder has to choose.
std::vector<int16_t> Material(uint32_t rate, uint16_t channels, size_t frames) {
  // Stereo material is a 440 Hz and a 1250 Hz tone, mono a single 440 Hz tone, each at 0.4. Noise
  // at 0.05 is added sample by sample; both vectors have the same length because both are built
  // from `channels` and `frames`.
  std::vector<int16_t> tone = channels == 2 ? testsupport::StereoTones(440, 1250, rate, frames, 0.4)
                                            : testsupport::Tone(440, rate, 1, frames, 0.4);
  const std::vector<int16_t> noise = testsupport::Noise(7, channels, frames, 0.05);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(tone[i] + noise[i]);
  return tone;
}

// Runs lame with --quiet, the given arguments, the WAV and dir/lame.mp3, then returns that file's
// bytes. A non-zero exit is reported with lame's error output.
Bytes EncodeWithLame(const std::filesystem::path& wav, const std::vector<std::string>& args,
                     const testsupport::TempDir& dir) {
  const auto out = dir / "lame.mp3";
  std::vector<std::string> argv = {"lame", "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(wav.string());
  argv.push_back(out.string());
  const testsupport::ToolResult r = testsupport::RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return testsupport::ReadFileBytes(out);
}

Bytes EncodeWithJob(const std::filesystem::path& wav, const Mp3EncodeParams& params,
                    const testsupport::TempDir& dir) {
  // The output always goes to dir/ours.mp3, so each call overwrites the last; the tests that
  // decode with mpg123 open this path directly.
  const auto out = dir / "ours.mp3";
  const JobRun run = RunJob(wav, out, params);
  EXPECT_EQ(run.initCode, 0);
  EXPECT_EQ(run.finalStatus, -1024);
  return testsupport::ReadFileBytes(out);
}

// Bitwise CRC-16 in reflected form: 0xA001 is 0x8005 with its bits reversed. The value starts at 0
// and shifts right once per bit.
uint16_t Crc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// A big-endian read of four bytes: 00 00 01 02 gives 258.
uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The Xing header of a file's first frame.
struct XingHeader {
  bool found = false;
  uint32_t frames = 0;
  uint32_t bytes = 0;
  // Stays -1 unless the flags announce a scale field, so a missing scale cannot pass for a real
  // value.
  int32_t scale = -1;
  bool tagCrcValid = false;
};

// Looks for "Xing" at offsets 4 to 47 of the first frame, just past its 4-byte header. Flag bits
// 1, 2 and 8 add a frame count, a byte count and a scale, read big-endian in that order; bit 4
// adds a 100-byte table, which is skipped. Only the first "Xing" is read, and a frame without one
// leaves `found` false.
XingHeader ReadXing(const Bytes& file) {
  XingHeader xing;
  const std::vector<Frame> frames = Frames(file);
  if (frames.empty()) return xing;
  const uint8_t* frame = &file[0];
  for (size_t at = 4; at < 48 && at + 8 <= frames[0].size; ++at) {
    if (std::memcmp(frame + at, "Xing", 4) != 0) continue;
    xing.found = true;
    const uint32_t flags = Be32(frame + at + 4);
    size_t p = at + 8;
    if (flags & 1) { xing.frames = Be32(frame + p); p += 4; }
    if (flags & 2) { xing.bytes = Be32(frame + p); p += 4; }
    if (flags & 4) p += 100;
    if (flags & 8) { xing.scale = static_cast<int32_t>(Be32(frame + p)); p += 4; }
    // The info tag's checksum covers the frame up to the checksum itself.
    const size_t crcAt = p + 34;
    // The LAME tag starts where the Xing fields end. Its checksum sits 34 bytes into the tag and
    // is stored big-endian, so it is compared with Crc16 over bytes 0 to crcAt - 1.
    if (std::memcmp(frame + p, "LAME", 4) == 0 && crcAt + 2 <= frames[0].size) {
      xing.tagCrcValid = Crc16(frame, crcAt) == (frame[crcAt] << 8 | frame[crcAt + 1]);
    }
    break;
  }
  return xing;
}

struct LameCase {
  const char* name;
  uint32_t rate;
  uint16_t channels;
  size_t frames;
  Mp3EncodeParams params;
  std::vector<std::string> lameArgs;
};

Mp3EncodeParams With(Mp3EncodeParams p, int32_t crc, int32_t copyright, int32_t original) {
  p.crc = crc;
  p.copyright = copyright;
  p.original = original;
  return p;
}

// The VBR cases pass their minimum as bitRate and their maximum as maxBitRate. These tests treat
// equal values as constant bit rate and different values as VBR, which matches the lame arguments
// they are compared with.
Mp3EncodeParams Vbr(int32_t mode, int32_t minRate, int32_t maxRate, int32_t vbrQuality,
                    int32_t quality) {
  Mp3EncodeParams p = Params(mode, minRate, maxRate, quality);
  p.vbrQuality = vbrQuality;
  return p;
}

// Every byte of our MP3 equals the lame command line's with the same settings (no tag,
// no VBR header on either side).
TEST(EncodeJob, FramesMatchTheLameCommandLine) {
  if (!testsupport::HaveTool("lame")) GTEST_SKIP() << "lame not installed";
  const LameCase cases[] = {
      {"stereo CBR 128 q1", 44100, 2, 3 * 44100, Params(0, 128, 128, 1),
       {"-m", "s", "-b", "128", "-q", "1", "-t"}},
      {"joint CBR 192 q5 crc", 44100, 2, 2 * 44100 + 17, With(Params(1, 192, 192, 5), 1, 0, 1),
       {"-m", "j", "-b", "192", "-q", "5", "-p", "-t"}},
      {"forced mid/side 160 copyright", 44100, 2, 2 * 44100, With(Params(2, 160, 160, 3), 0, 1, 0),
       {"-m", "f", "-b", "160", "-q", "3", "-c", "-o", "-t"}},
      {"stereo source to mono 64", 44100, 2, 2 * 44100, Params(3, 64, 64, 7),
       {"-m", "m", "-b", "64", "-q", "7", "-t"}},
      {"mono source 96", 44100, 1, 2 * 44100, Params(3, 96, 96, 3),
       {"-m", "m", "-b", "96", "-q", "3", "-t"}},
      {"mono source, joint stereo asked", 44100, 1, 44100 + 3, Params(1, 128, 128, 3),
       {"-m", "j", "-b", "128", "-q", "3", "-t"}},
      {"whole blocks only", 44100, 2, 20 * 16384 / 4, Params(1, 128, 128, 3),
       {"-m", "j", "-b", "128", "-q", "3", "-t"}},
      {"48000 Hz 320", 48000, 2, 2 * 48000, Params(1, 320, 320, 2),
       {"-m", "j", "-b", "320", "-q", "2", "-t"}},
      {"22050 Hz 128 stays 22050", 22050, 2, 2 * 22050, Params(1, 128, 128, 3),
       {"-m", "j", "-b", "128", "-q", "3", "-t"}},
      {"VBR 96..192 V5", 44100, 2, 3 * 44100, Vbr(1, 96, 192, 5, 3),
       {"--vbr-old", "-V", "5", "-b", "96", "-B", "192", "-m", "j", "-q", "3", "-t"}},
      {"VBR 32..320 V2 stereo", 44100, 2, 2 * 44100, Vbr(0, 32, 320, 2, 5),
       {"--vbr-old", "-V", "2", "-b", "32", "-B", "320", "-m", "s", "-q", "5", "-t"}},
  };
  for (const LameCase& c : cases) {
    testsupport::TempDir dir;
    const auto wav = dir / "in.wav";
    testsupport::WritePcm16Wav(wav, c.rate, c.channels, Material(c.rate, c.channels, c.frames));
    const Bytes ours = EncodeWithJob(wav, c.params, dir);
    const Bytes theirs = EncodeWithLame(wav, c.lameArgs, dir);
    ASSERT_FALSE(theirs.empty()) << c.name;
    // Frame counts are compared first so a mismatch shows how far the files differ. The byte
    // comparison then uses EXPECT_TRUE to avoid printing both files.
    EXPECT_EQ(Frames(ours).size(), Frames(theirs).size()) << c.name;
    EXPECT_TRUE(ours == theirs) << c.name << ": " << ours.size() << " bytes against lame's "
                                << theirs.size();
  }
}

TEST(EncodeJob, HeaderFlagsReachEveryFrame) {
  testsupport::TempDir dir;
  const auto wav = dir / "in.wav";
  testsupport::WritePcm16Wav(wav, 44100, 2, Material(44100, 2, 44100));
  struct Case { int32_t privateBit, crc, copyright, original; };
  // The values 7, 2, 3 and 4 show that any non-zero field sets its header bit, not only 1; the
  // last case clears all four.
  for (const Case c : {Case{1, 0, 0, 0}, Case{0, 1, 1, 1}, Case{7, 2, 3, 4}, Case{0, 0, 0, 0}}) {
    Mp3EncodeParams params = Params(1, 128, 128);
    params.privateBit = c.privateBit;
    params.crc = c.crc;
    params.copyright = c.copyright;
    params.original = c.original;
    const std::vector<Frame> frames = Frames(EncodeWithJob(wav, params, dir));
    // One second at 44100 Hz is about 44100 / 1152 ≈ 38 MPEG-1 frames, so more than 30 shows most
    // of the file was walked.
    ASSERT_GT(frames.size(), 30u);
    for (const Frame& f : frames) {
      ASSERT_EQ(f.privateBit, c.privateBit != 0);
      ASSERT_EQ(f.crc, c.crc != 0);
      ASSERT_EQ(f.copyright, c.copyright != 0);
      ASSERT_EQ(f.original, c.original != 0);
    }
  }
}

TEST(EncodeJob, StereoModesChooseTheFrameChannelMode) {
  testsupport::TempDir dir;
  const auto wav = dir / "in.wav";
  testsupport::WritePcm16Wav(wav, 44100, 2, Material(44100, 2, 44100));
  // Channel mode field: 0 stereo, 1 joint stereo, 3 mono; mode extension bit 2 = mid/side.
  for (int32_t mode : {0, 2, 3}) {
    const std::vector<Frame> frames = Frames(EncodeWithJob(wav, Params(mode, 128, 128), dir));
    ASSERT_GT(frames.size(), 30u);
    for (const Frame& f : frames) {
      ASSERT_EQ(f.channelMode, mode == 0 ? 0 : mode == 2 ? 1 : 3) << "mode " << mode;
      if (mode == 2) {
        ASSERT_TRUE(f.modeExtension & 2) << "mid/side is forced on every frame";
      }
    }
  }
}

// A decoded stereo 1000 Hz tone of amplitude 0.5 lasting `seconds`, plus the encoder's
// delay and padding (less than two frames and the decoder delay).
void ExpectTone(const std::vector<int16_t>& samples, int rate, double seconds,
                const std::string& name) {
  const auto r = static_cast<uint32_t>(rate);
  for (uint16_t channel : {0, 1}) {
    // Requires strong energy at 1000 Hz and almost none at 1080 Hz, so a tone shifted in pitch
    // fails.
    EXPECT_GT(testsupport::ToneAmplitude(samples, 2, channel, r, 1000), 0.4) << name;
    EXPECT_LT(testsupport::ToneAmplitude(samples, 2, channel, r, 1080), 0.05) << name;
  }
  const double decoded = static_cast<double>(samples.size()) / 2 / rate;
  EXPECT_GE(decoded, seconds - 0.01) << name;
  // At 44100 Hz the upper bound allows 3500 / 44100 ≈ 0.079 s beyond the source length.
  EXPECT_LE(decoded, seconds + 3500.0 / rate) << name;
}

// Below 16 bits the source is widened at its own rate; at more than 160 kbps a source
// below 44100 Hz is resampled to 44100 Hz first.
TEST(EncodeJob, ConversionFollowsRateAndWidth) {
  testsupport::TempDir dir;
  struct Case {
    uint32_t rate;
    uint16_t bits;
    int32_t bitRate;
    int expectedRate;
  };
  // At 192 kbps, 22050 and 32000 Hz become 44100 Hz. At 128 and 160 kbps they keep their rate,
  // because the rule needs more than 160. 48000 Hz is not below 44100 and keeps its rate, and the
  // 8-bit sources keep theirs.
  const Case cases[] = {
      {22050, 16, 192, 44100}, {22050, 16, 128, 22050}, {32000, 16, 192, 44100},
      {32000, 16, 160, 32000}, {48000, 16, 192, 48000}, {48000, 16, 320, 48000},
      {44100, 8, 192, 44100},  {22050, 8, 128, 22050},  {11025, 8, 64, 11025},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.rate) + " Hz " + std::to_string(c.bits) +
                             "-bit at " + std::to_string(c.bitRate);
    const auto wav = dir / "in.wav";
    // One second of audio: as many sample frames as the rate.
    const size_t frames = c.rate;
    const std::vector<int16_t> tone = testsupport::Tone(1000, c.rate, 2, frames, 0.5);
    if (c.bits == 16) {
      testsupport::WritePcm16Wav(wav, c.rate, 2, tone);
    } else {
      std::vector<uint8_t> bytes(tone.size());
      // Takes the high byte of each 16-bit sample and adds 128 to make unsigned 8-bit: 16384
      // becomes 64 + 128 = 192, and -16384 becomes -64 + 128 = 64.
      for (size_t i = 0; i < tone.size(); ++i) bytes[i] = static_cast<uint8_t>((tone[i] >> 8) + 128);
      testsupport::WritePcm8Wav(wav, c.rate, 2, bytes);
    }
    const Bytes mp3 = EncodeWithJob(wav, Params(1, c.bitRate, c.bitRate), dir);
    const std::vector<Frame> mp3Frames = Frames(mp3);
    ASSERT_FALSE(mp3Frames.empty()) << name;
    EXPECT_EQ(mp3Frames[0].sampleRate, c.expectedRate) << name;
    int rate = 0, channels = 0;
    // Decodes the file EncodeWithJob just wrote under its fixed name; `rate` receives the decoded
    // rate that ExpectTone measures against.
    const auto decoded = testsupport::DecodeMp3WithMpg123((dir / "ours.mp3").string(), &rate, &channels);
    ASSERT_TRUE(decoded.has_value()) << name;
    const std::vector<int16_t> samples(decoded->begin(), decoded->end());
    ExpectTone(samples, rate, 1.0, name);
  }
}

// Compressed and wide sources go through the conversion layer into the same tone.
TEST(EncodeJob, EncodesCompressedAndWideSources) {
  if (!testsupport::HaveTool("sox")) GTEST_SKIP() << "sox not installed";
  testsupport::TempDir dir;
  const std::vector<std::vector<std::string>> formats = {
      {"-e", "ima-adpcm", "-b", "4", "-r", "22050"},
      {"-e", "ms-adpcm", "-b", "4", "-r", "44100"},
      {"-e", "u-law", "-r", "8000"},
      {"-e", "signed-integer", "-b", "24", "-r", "44100"},
      {"-e", "floating-point", "-b", "32", "-r", "48000"},
  };
  for (const auto& format : formats) {
    std::string name;
    for (const std::string& a : format) name += a + " ";
    const auto wav = dir / "in.wav";
    // sox -n synthesizes rather than reads: a two-second 1000 Hz stereo sine at volume 0.5,
    // written with each entry's encoding and rate.
    std::vector<std::string> argv = {"sox", "-n"};
    argv.insert(argv.end(), format.begin(), format.end());
    for (const char* a : {"-c", "2"}) argv.push_back(a);
    argv.push_back(wav.string());
    for (const char* a : {"synth", "2", "sine", "1000", "vol", "0.5"}) argv.push_back(a);
    ASSERT_EQ(testsupport::RunTool(argv).exitCode, 0) << name;
    const Bytes mp3 = EncodeWithJob(wav, Params(1, 128, 128), dir);
    // More than 20 frames shows that audio got through; the mpg123 decode then checks the tone and
    // its length.
    ASSERT_GT(Frames(mp3).size(), 20u) << name;
    int rate = 0, channels = 0;
    const auto decoded = testsupport::DecodeMp3WithMpg123((dir / "ours.mp3").string(), &rate, &channels);
    ASSERT_TRUE(decoded.has_value()) << name;
    const std::vector<int16_t> samples(decoded->begin(), decoded->end());
    ExpectTone(samples, rate, 2.0, name);
  }
}

TEST(EncodeJob, TagIsAppendedOnlyWhenItBeginsWithTAG) {
  testsupport::TempDir dir;
  const auto wav = dir / "in.wav";
  testsupport::WritePcm16Wav(wav, 44100, 2, Material(44100, 2, 30000));
  Id3v1Tag tag;
  // The spaces are filled in before the id, title and genre are set, so every byte of the 128
  // compared at the end is known.
  std::memset(&tag, ' ', sizeof tag);
  std::memcpy(tag.tagId, "TAG", 3);
  std::memcpy(tag.title, "Title", 5);
  tag.genre = 17;
  for (const bool vbr : {false, true}) {
    Mp3EncodeParams params = vbr ? Vbr(1, 96, 192, 5, 3) : Params(1, 128, 128);
    // The header flag is on in both runs, so in the VBR run the tag check also holds when a header
    // frame comes before the audio.
    params.writeVbrHeader = 1;
    params.tag = tag;
    const Bytes tagged = EncodeWithJob(wav, params, dir);
    ASSERT_GT(tagged.size(), 128u);
    EXPECT_EQ(std::memcmp(&tagged[tagged.size() - 128], &tag, 128), 0) << "the file ends in the tag";
    const std::vector<Frame> frames = Frames(tagged);
    ASSERT_FALSE(frames.empty());
    // Frames stops at the tag because its first byte 'T' is not the 0xFF sync byte. The last frame
    // must therefore end exactly 128 bytes before the end of the file.
    EXPECT_EQ(frames.back().offset + frames.back().size + 128, tagged.size()) << "only the tag follows the frames";

    // Changing the id to "TAX" turns the tag off while the rest of it stays the same, so the two
    // files must differ by exactly those 128 bytes.
    params.tag.tagId[2] = 'X';
    const Bytes untagged = EncodeWithJob(wav, params, dir);
    const std::vector<Frame> untaggedFrames = Frames(untagged);
    ASSERT_FALSE(untaggedFrames.empty());
    EXPECT_EQ(untaggedFrames.back().offset + untaggedFrames.back().size, untagged.size())
        << "nothing follows the frames";
    EXPECT_EQ(untagged.size() + 128, tagged.size());
  }
}

TEST(EncodeJob, VbrHeaderOnlyForVbrAndWithTheScaleOfTheVbrQuality) {
  testsupport::TempDir dir;
  const auto wav = dir / "in.wav";
  testsupport::WritePcm16Wav(wav, 44100, 2, Material(44100, 2, 2 * 44100));

  // Constant bit rate: no header frame whatever writeVbrHeader holds.
  Mp3EncodeParams cbr = Params(1, 128, 128);
  // With equal bit rates no Xing header appears even when writeVbrHeader is 1, and the file is
  // byte-identical to the one written with 0.
  cbr.writeVbrHeader = 1;
  const Bytes cbrFile = EncodeWithJob(wav, cbr, dir);
  EXPECT_FALSE(ReadXing(cbrFile).found);
  cbr.writeVbrHeader = 0;
  EXPECT_TRUE(EncodeWithJob(wav, cbr, dir) == cbrFile);

  // Only the value 1 turns the header on; 0, 2 and -1 all leave it out of a VBR file.
  for (const int32_t writeHeader : {0, 2, -1}) {
    Mp3EncodeParams vbr = Vbr(1, 96, 192, 5, 3);
    vbr.writeVbrHeader = writeHeader;
    EXPECT_FALSE(ReadXing(EncodeWithJob(wav, vbr, dir)).found) << "writeVbrHeader " << writeHeader;
  }

  struct Case { int32_t vbrQuality, scale; };
  for (const Case c : {Case{1, 11}, Case{3, 33}, Case{5, 55}, Case{7, 77}, Case{9, 100}}) {
    Mp3EncodeParams vbr = Vbr(1, 96, 192, c.vbrQuality, 3);
    vbr.writeVbrHeader = 0;
    const Bytes plain = EncodeWithJob(wav, vbr, dir);
    vbr.writeVbrHeader = 1;
    const Bytes withHeader = EncodeWithJob(wav, vbr, dir);
    const XingHeader xing = ReadXing(withHeader);
    ASSERT_TRUE(xing.found) << "V" << c.vbrQuality;
    EXPECT_EQ(xing.scale, c.scale) << "V" << c.vbrQuality;
    EXPECT_TRUE(xing.tagCrcValid) << "V" << c.vbrQuality;
    const std::vector<Frame> frames = Frames(withHeader);
    ASSERT_FALSE(frames.empty());
    // The header counts only audio frames, one fewer than the walk finds. Its byte count is the
    // whole file, which has no tag here.
    EXPECT_EQ(xing.frames + 1, frames.size()) << "frame count without the header frame";
    EXPECT_EQ(xing.bytes, withHeader.size());
    // The audio frames are the same as without the header.
    EXPECT_TRUE(Bytes(withHeader.begin() + static_cast<long>(frames[0].size), withHeader.end()) == plain)
        << "V" << c.vbrQuality;
  }
}

// The checksum test above is only as good as its CRC; lame's own header passes it.
TEST(EncodeJob, LameHeaderChecksumAgreesWithTheTestCrc) {
  if (!testsupport::HaveTool("lame")) GTEST_SKIP() << "lame not installed";
  testsupport::TempDir dir;
  const auto wav = dir / "in.wav";
  testsupport::WritePcm16Wav(wav, 44100, 2, Material(44100, 2, 44100));
  // Without -t, lame writes its own Xing header and LAME tag for ReadXing to check.
  const XingHeader xing = ReadXing(EncodeWithLame(wav, {"--vbr-old", "-V", "5"}, dir));
  ASSERT_TRUE(xing.found);
  EXPECT_TRUE(xing.tagCrcValid);
}

TEST(EncodeJob, StatusCountsBlocksAndEndsFinished) {
  testsupport::TempDir dir;
  const auto wav = dir / "in.wav";
  // 40 whole blocks and a remainder.
  testsupport::WritePcm16Wav(wav, 44100, 2, Material(44100, 2, 40 * 4096 + 1000));
  // A block is 4096 stereo 16-bit frames, or 16384 bytes. 40 × 4096 + 1000 frames therefore give
  // 40 whole blocks, and the 1000-frame remainder is worked as block 41.
  const JobRun run = RunJob(wav, dir / "out.mp3", Params(1, 128, 128, 0));
  ASSERT_EQ(run.initCode, 0);
  EXPECT_EQ(run.finalStatus, -1024);
  ASSERT_FALSE(run.progress.empty()) << "the job is running as soon as StartEncoding returns";
  EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
  // Block 1 gives 100 / 40 = 2 in integer arithmetic, block 40 gives 100, and remainder block 41
  // gives 4100 / 40 = 102, so the status can pass 100 before it turns -1024.
  EXPECT_GE(run.progress.front(), 100 / 40);
  EXPECT_LE(run.progress.back(), 41 * 100 / 40);
  // Every value is the number of the block in work times 100 over the 40 whole blocks.
  for (int32_t p : run.progress) {
    bool isBlockValue = false;
    for (int block = 1; block <= 41; ++block) isBlockValue = isBlockValue || p == block * 100 / 40;
    EXPECT_TRUE(isBlockValue) << p;
  }
  EXPECT_EQ(Api().GetEncodeStatus(), -1024) << "finished stays after the release";
}

TEST(EncodeJob, StatusWithoutAWholeBlockKeepsPollingUntilFinished) {
  testsupport::TempDir dir;
  // 0, 1 and 4095 frames are all below one 4096-frame block; with no whole block to count, every
  // progress value seen must be 100.
  for (const size_t frames : {size_t{0}, size_t{1}, size_t{4095}}) {
    const auto wav = dir / "short.wav";
    testsupport::WritePcm16Wav(wav, 44100, 2, Material(44100, 2, frames));
    const JobRun run = RunJob(wav, dir / "short.mp3", Params(1, 128, 128));
    ASSERT_EQ(run.initCode, 0) << frames << " frames";
    EXPECT_EQ(run.finalStatus, -1024) << frames << " frames";
    for (int32_t p : run.progress) EXPECT_EQ(p, 100) << frames << " frames";
  }
}

TEST(EncodeJob, CancelStopsTheWorkerAndKeepsThePartialFile) {
  testsupport::TempDir dir;
  const auto wav = dir / "long.wav";
  // Two minutes of audio, so the job is still running when it is cancelled a few percent in.
  const size_t frames = 120 * 44100;
  testsupport::WritePcm16Wav(wav, 44100, 2, Material(44100, 2, frames));
  const auto target = dir / "long.mp3";
  const Mp3EncodeParams params = Params(1, 128, 128, 0);
  ASSERT_EQ(Api().MP3InitStream(wav.c_str(), target.c_str(), &params), 0);
  ASSERT_EQ(Api().StartEncoding(), 0);
  int32_t status = Api().GetEncodeStatus();
  EXPECT_GE(status, 0);
  // Waits up to 2000 × 5 ms = 10 s for the status to reach 3, so the cancel comes after part of
  // the file is written.
  for (int i = 0; i < 2000 && status >= 0 && status < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status = Api().GetEncodeStatus();
  }
  ASSERT_GE(status, 3) << "the job makes progress";
  // Starting again while it runs neither waits for the job nor restarts it.
  EXPECT_EQ(Api().StartEncoding(), 0);
  const int32_t again = Api().GetEncodeStatus();
  EXPECT_GE(again, status);
  EXPECT_LT(again, 100);
  status = again;
  ASSERT_LT(status, 100) << "the file is long enough to cancel in the middle";
  // Releasing a running job stops it; the status then reads -512 instead of the -1024 of a
  // finished job.
  EXPECT_EQ(Api().MP3DeInitStream(), 0);
  EXPECT_EQ(Api().GetEncodeStatus(), -512);
  // A full encode would be 128000 / 8 × 120 = 1920000 bytes. Less than half of that, with more
  // than 10 whole frames, shows the file was cut short yet kept.
  const uint64_t full = 128000 / 8 * 120;
  const uint64_t size = std::filesystem::file_size(target);
  EXPECT_GT(size, 1000u) << "what was written stays";
  EXPECT_LT(size, full / 2);
  const std::vector<Frame> written = Frames(testsupport::ReadFileBytes(target));
  EXPECT_GT(written.size(), 10u);

  // A start without a prepared job starts nothing.
  EXPECT_EQ(Api().StartEncoding(), 0);
  EXPECT_EQ(Api().GetEncodeStatus(), -512);
  // A release with nothing to release is harmless.
  EXPECT_EQ(Api().MP3DeInitStream(), 0);
  EXPECT_EQ(Api().GetEncodeStatus(), -512);
}

// The first job runs on 60 s of audio. A second init and run on a short file must succeed and
// finish, and the first file must stay below its full size of 128000 / 8 × 60 = 960000 bytes.
TEST(EncodeJob, InitWhileRunningReplacesTheRunningJob) {
  testsupport::TempDir dir;
  const auto wav = dir / "long.wav";
  testsupport::WritePcm16Wav(wav, 44100, 2, Material(44100, 2, 60 * 44100));
  const auto params = Params(1, 128, 128, 0);
  ASSERT_EQ(Api().MP3InitStream(wav.c_str(), (dir / "first.mp3").c_str(), &params), 0);
  Api().StartEncoding();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto shortWav = dir / "short.wav";
  testsupport::WritePcm16Wav(shortWav, 44100, 2, Material(44100, 2, 10000));
  const JobRun run = RunJob(shortWav, dir / "second.mp3", params);
  ASSERT_EQ(run.initCode, 0);
  EXPECT_EQ(run.finalStatus, -1024);
  EXPECT_LT(std::filesystem::file_size(dir / "first.mp3"), 128000u / 8 * 60);
}

// What the worker could only find out by failing is checked at init, before any target
// exists: a data size beyond the file, and a device as the target.
TEST(EncodeJob, DataBeyondTheFileAndDeviceTargetsFailAtInit) {
  testsupport::TempDir dir;
  const Bytes data = testsupport::ToBytes(Material(44100, 2, 3 * 16384));
  struct Case {
    const char* name;
    std::optional<uint32_t> declaredData;
    const char* target;
    int32_t expected;
  };
  // The data is 3 × 16384 frames × 4 bytes = 196608 bytes. The first case declares 4 × 16384 × 4 =
  // 262144, four 16384-byte blocks too many, and the second declares 100 bytes too many. /dev/full
  // accepts an open but rejects writes, so that case must give 20 at init.
  const Case cases[] = {
      {"data size beyond the file by whole blocks", 4 * 16384 * 4, nullptr, 30},
      {"data size beyond the file by a remainder", static_cast<uint32_t>(data.size() + 100), nullptr, 30},
      {"data size 0xFFFFFFFF", 0xFFFFFFFFu, nullptr, 30},
      {"target that takes no bytes", std::nullopt, "/dev/full", 20},
  };
  for (const Case& c : cases) {
    testsupport::WavSpec spec;
    spec.dataDeclaredSize = c.declaredData;
    const auto wav = dir / "in.wav";
    testsupport::WriteWav(wav, spec, data);
    const std::filesystem::path target = c.target ? std::filesystem::path(c.target) : dir / "out.mp3";
    const JobRun run = RunJob(wav, target, Params(1, 128, 128));
    EXPECT_EQ(run.initCode, c.expected) << c.name;
    // Checked only for cases with a normal target, where init has to fail before the output file
    // exists.
    if (!c.target) {
      EXPECT_FALSE(std::filesystem::exists(target)) << c.name << ": a target was created";
    }
  }
}

TEST(EncodeJob, InitErrorsComeFromTheFirstFailingStep) {
  testsupport::TempDir dir;
  const auto good = dir / "good.wav";
  testsupport::WritePcm16Wav(good, 44100, 2, Material(44100, 2, 1000));
  const auto threeChannels = dir / "three.wav";
  // 3000 mono samples written as 3 channels make 1000 three-channel frames.
  testsupport::WritePcm16Wav(threeChannels, 44100, 3, Material(44100, 1, 3000));
  const auto noChannels = dir / "nochannels.wav";
  testsupport::WavSpec zero;
  zero.channels = 0;
  // Zero channels with a block align of 4, so init has to reject the channel count itself.
  zero.blockAlign = 4;
  testsupport::WriteWav(noChannels, zero, Bytes(4000, 1));
  const auto unknownFormat = dir / "unknown.wav";
  testsupport::WavSpec unknown;
  unknown.formatTag = 0x7A7A;
  testsupport::WriteWav(unknownFormat, unknown, Bytes(4000, 1));
  const auto noData = dir / "nodata.wav";
  testsupport::WavSpec manyChunks;
  // Eight filler chunks put the data chunk out of the search's reach, as in the header tests,
  // which gives 70.
  for (int i = 0; i < 8; ++i) manyChunks.chunksBeforeData.push_back({"junk", Bytes(4, 0), std::nullopt});
  testsupport::WriteWav(noData, manyChunks, Bytes(400, 0));
  const auto empty = dir / "empty.wav";
  testsupport::WriteFileBytes(empty, {});
  std::filesystem::create_directories(dir / "folder");
  const auto out = dir / "out.mp3";
  const auto missingFolderTarget = dir / "no" / "such" / "out.mp3";

  struct Case {
    const char* name;
    std::filesystem::path source;
    std::filesystem::path target;
    Mp3EncodeParams params;
    int32_t expected;
  };
  // The paired cases fix the order of checks: source (10) before stereo mode (50), and stereo mode
  // before target (20). Modes outside 0 to 3 give 50, 3 or 0 channels give 60, and an unknown
  // format tag gives 80.
  const Case cases[] = {
      {"missing source", dir / "missing.wav", out, Params(1, 128, 128), 10},
      {"missing source before a bad mode", dir / "missing.wav", out, Params(9, 128, 128), 10},
      {"folder as source", dir / "folder", out, Params(1, 128, 128), 10},
      {"empty source", empty, out, Params(1, 128, 128), 30},
      {"no data chunk", noData, out, Params(1, 128, 128), 70},
      {"stereo mode 4", good, out, Params(4, 128, 128), 50},
      {"stereo mode -1", good, out, Params(-1, 128, 128), 50},
      {"bad mode before a bad target", good, missingFolderTarget, Params(5, 128, 128), 50},
      {"three channels", threeChannels, out, Params(1, 128, 128), 60},
      {"no channels", noChannels, out, Params(1, 128, 128), 60},
      {"no converter", unknownFormat, out, Params(1, 128, 128), 80},
      {"target in a missing folder", good, missingFolderTarget, Params(1, 128, 128), 20},
      {"target is a folder", good, dir / "folder", Params(1, 128, 128), 20},
      {"good", good, out, Params(1, 128, 128), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Api().MP3InitStream(c.source.c_str(), c.target.c_str(), &c.params), c.expected) << c.name;
    // Release returns 0 after every init, including failed ones, and leaves no job behind for the
    // next case.
    EXPECT_EQ(Api().MP3DeInitStream(), 0) << c.name;
  }
  const Mp3EncodeParams params = Params(1, 128, 128);
  // Null arguments follow the same order: a null source gives 10, a null target 20 and null
  // parameters 50, the code of a bad stereo mode.
  EXPECT_EQ(Api().MP3InitStream(nullptr, out.c_str(), &params), 10);
  EXPECT_EQ(Api().MP3InitStream(good.c_str(), nullptr, &params), 20);
  EXPECT_EQ(Api().MP3InitStream(good.c_str(), out.c_str(), nullptr), 50);
  Api().MP3DeInitStream();
}

}  // namespace

namespace {

// Bytes that do not fill a sample frame at the end of the data are not audio.
TEST(EncodeJob, TrailingPartialSampleFrameIsDropped) {
  testsupport::TempDir dir;
  // The whole file has 3 × 4096 + 100 frames of 4 bytes. The ragged copy adds 3 more bytes, one
  // short of a stereo frame, and joint (1) and mono (3) output must match the whole file's byte
  // for byte.
  const Bytes whole = testsupport::ToBytes(Material(44100, 2, 3 * 4096 + 100));
  Bytes ragged = whole;
  for (uint8_t b : {0x7F, 0x7F, 0x7F}) ragged.push_back(b);
  testsupport::WriteWav(dir / "whole.wav", testsupport::WavSpec{}, whole);
  testsupport::WriteWav(dir / "ragged.wav", testsupport::WavSpec{}, ragged);
  for (const int32_t mode : {1, 3}) {
    const Bytes a = EncodeWithJob(dir / "whole.wav", Params(mode, 128, 128), dir);
    const Bytes b = EncodeWithJob(dir / "ragged.wav", Params(mode, 128, 128), dir);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "mode " << mode;
  }
}

}  // namespace

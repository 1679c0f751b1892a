// The MP3 information functions and DecodeMP3's file handling: header fields, sample
// rates of all versions, the frame counter, the WAV header, the progress callback, and
// streams with a tag in front, no sync, a cut-off end or garbage between frames.
#include <testsupport/signals.h>

#include <cstring>
#include <random>

#include "mp3_test_support.h"

namespace {

using mp3test::Frame;
using testsupport::Bytes;

// A fill value written into every field before a call, so a test can tell the fields the call
// wrote from those it left alone.
constexpr int32_t kUntouched = 0x5A5A5A5A;

// Each test gets its own temporary directory in tmp_, and the whole fixture is skipped when the
// reference tools are missing, including the tests that never encode.
class Mp3Files : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mp3test::HaveReferenceTools()) GTEST_SKIP() << "lame or mpg123 not installed";
  }

  // A 2-second test signal encoded by lame; returns the MP3 path.
  std::filesystem::path Encode(const std::string& name, uint32_t rate, uint16_t channels,
                               const std::vector<std::string>& options, double seconds = 2.0,
                               double toneHz = 440) {
    // The source WAV is left in tmp_ beside the MP3; the callback test later uses "cb.wav" as a
    // destination that already exists.
    const std::filesystem::path wav = tmp_ / (name + ".wav");
    // Frames per channel: 44100 Hz for 2 seconds gives 88200.
    const auto frames = static_cast<size_t>(rate * seconds);
    testsupport::WritePcm16Wav(wav, rate, channels,
                               testsupport::Tone(toneHz, rate, channels, frames, 0.5));
    const std::filesystem::path mp3 = tmp_ / (name + ".mp3");
    // EXPECT rather than ASSERT, so a failed encode is reported but the path is still returned and
    // the caller's later checks fail on it.
    EXPECT_TRUE(mp3test::Lame(options, wav, mp3)) << name;
    return mp3;
  }

  testsupport::TempDir tmp_;
};

// Fills eight consecutive int32 fields with the marker; the header test reads those eight fields.
Mp3FrameInfo Untouched() {
  Mp3FrameInfo info;
  int32_t* fields = reinterpret_cast<int32_t*>(&info);
  for (int i = 0; i < 8; ++i) fields[i] = kUntouched;
  return info;
}

struct HeaderCase {
  const char* name;
  uint32_t rate;
  uint16_t channels;
  std::vector<std::string> options;
  // Channel mode follows the cases below: "-m s" gives 0, "j" gives 1, "d" gives 2, "m" gives 3.
  // Version 1 is MPEG-1, 2 is MPEG-2, and 0 is MPEG-2.5.
  int32_t version, mode, channelCount, copyright, crc, emphasis, bitrate, sampleRate;
};

TEST_F(Mp3Files, InfoAndSampleRateFollowTheFirstHeader) {
  const HeaderCase cases[] = {
      {"mpeg1_44k_joint_128", 44100, 2, {"-b", "128", "-m", "j"}, 1, 1, 2, 0, 0, 0, 128, 44100},
      {"mpeg1_48k_stereo_crc", 48000, 2, {"-b", "192", "-m", "s", "-p"}, 1, 0, 2, 0, 1, 0, 192, 48000},
      {"mpeg1_32k_mono_copyright", 32000, 1, {"-b", "64", "-m", "m", "-c"}, 1, 3, 1, 1, 0, 0, 64, 32000},
      {"mpeg1_44k_dual_emphasis", 44100, 2, {"-b", "160", "-m", "d", "-e", "c"}, 1, 2, 2, 0, 0, 3, 160, 44100},
      {"mpeg2_22k", 22050, 2, {"-b", "64", "-m", "j", "--resample", "22.05"}, 2, 1, 2, 0, 0, 0, 64, 22050},
      {"mpeg2_16k_mono", 16000, 1, {"-b", "24", "-m", "m", "--resample", "16"}, 2, 3, 1, 0, 0, 0, 24, 16000},
      {"mpeg25_11k", 11025, 2, {"-b", "32", "-m", "s", "--resample", "11.025"}, 0, 0, 2, 0, 0, 0, 32, 11025},
      {"mpeg25_8k", 8000, 1, {"-b", "16", "-m", "m", "--resample", "8"}, 0, 3, 1, 0, 0, 0, 16, 8000},
  };
  for (const HeaderCase& c : cases) {
    const std::filesystem::path mp3 = Encode(c.name, c.rate, c.channels, c.options);
    EXPECT_EQ(MP3GetSampleFreq(mp3.c_str()), c.sampleRate) << c.name;
    // Starting from the marker lets the check on the fifth field show that MP3GetInfo leaves it
    // alone.
    Mp3FrameInfo info = Untouched();
    ASSERT_EQ(MP3GetInfo(mp3.c_str(), &info), 1) << c.name;
    EXPECT_EQ(info.mpegVersion, c.version) << c.name;
    EXPECT_EQ(info.channelMode, c.mode) << c.name;
    EXPECT_EQ(info.channels, c.channelCount) << c.name;
    EXPECT_EQ(info.copyright, c.copyright) << c.name;
    EXPECT_EQ(info.original, kUntouched) << c.name << ": the fifth field is never written";
    EXPECT_EQ(info.crcProtected, c.crc) << c.name;
    EXPECT_EQ(info.emphasis, c.emphasis) << c.name;
    EXPECT_EQ(info.bitrateKbps, c.bitrate) << c.name;
  }
}

// The counter walks the stream frame by frame with the length without padding (417 for
// 128 kbit/s at 44.1 kHz): from a frame start it resyncs from start + 415, which finds
// the next frame 2 or 3 bytes on. It starts at 1 and counts each block it reads, so it
// ends at 2 + the frames whose block and following resync block lie inside the file.
TEST_F(Mp3Files, FrameCounterWalksFrameByFrame) {
  const std::filesystem::path mp3 = Encode("count", 44100, 2, {"-b", "128", "-m", "j"}, 3.0);
  const Bytes bytes = testsupport::ReadFileBytes(mp3);
  const std::vector<Frame> frames = mp3test::WalkFrames(bytes);
  // More than 100 frames, with both padded and unpadded lengths, so a walk that steps by the
  // unpadded 417 must really resync on the 418-byte frames.
  ASSERT_GT(frames.size(), 100u);
  size_t padded = 0;
  for (const Frame& f : frames) {
    ASSERT_TRUE(f.length == 417 || f.length == 418);
    padded += f.length == 418;
  }
  ASSERT_GT(padded, 0u);
  ASSERT_LT(padded, frames.size());
  // Counts the frames whose own block and the resync block that starts 415 bytes later both end
  // inside the file, stopping at the first that does not.
  size_t walked = 0;
  while (walked < frames.size() &&
         frames[walked].offset + mp3test::kBlockBytes <= bytes.size() &&
         frames[walked].offset + 417 - 2 + mp3test::kBlockBytes <= bytes.size()) {
    ++walked;
  }
  // The counter's starting 1 and the block it reads past the last counted frame add 2 to the
  // walked count.
  EXPECT_EQ(MP3GetNumFrames(mp3.c_str()), static_cast<int32_t>(walked + 2));
}

TEST_F(Mp3Files, MonoFileGivesMonoWav) {
  const struct {
    const char* name;
    uint32_t rate;
    std::vector<std::string> options;
    size_t samplesPerFrame;
  } cases[] = {
      {"mono_mpeg1", 44100, {"-b", "64", "-m", "m"}, 1152},
      {"mono_mpeg2", 22050, {"-b", "32", "-m", "m", "--resample", "22.05"}, 576},
  };
  for (const auto& c : cases) {
    const std::filesystem::path mp3 = Encode(c.name, c.rate, 1, c.options);
    const Bytes bytes = testsupport::ReadFileBytes(mp3);
    // Only frames lying wholly inside the file are decoded, so this is the number expected in the
    // WAV.
    const size_t decoded =
        mp3test::WholeFrames(mp3test::WalkFrames(bytes), bytes.size());
    const auto wav = mp3test::DecodeToWav(mp3, tmp_ / (std::string(c.name) + ".wav"));
    ASSERT_TRUE(wav.has_value()) << c.name;
    EXPECT_EQ(wav->channels, 1) << c.name;
    // One channel of 16-bit samples: 2 bytes per block, so 44100 Hz gives 88200 bytes per second.
    EXPECT_EQ(wav->blockAlign, 2) << c.name;
    EXPECT_EQ(wav->bitsPerSample, 16) << c.name;
    EXPECT_EQ(wav->sampleRate, c.rate) << c.name;
    EXPECT_EQ(wav->avgBytesPerSec, c.rate * 2) << c.name;
    // Two bytes per sample; an MPEG-2 frame of 576 samples gives 1152 bytes.
    EXPECT_EQ(wav->data.size(), decoded * c.samplesPerFrame * 2) << c.name;
    EXPECT_EQ(wav->dataDeclaredSize, wav->data.size()) << c.name;
    // The RIFF size counts everything after its own 8-byte chunk header: 36 header bytes plus the
    // data.
    EXPECT_EQ(wav->riffSize, wav->data.size() + 36) << c.name;
  }
}

Bytes Id3v2Tag() {
  // "ID3", version 3.0, no flags, synchsafe size, one text frame; no 0xFF bytes in it.
  const std::string text = "TIT2";
  // Frame ID, then four size bytes, two flag bytes and the content. No byte in the tag is 0xFF, so
  // no frame sync can be found inside it.
  Bytes frame(text.begin(), text.end());
  // The leading zero byte is the text encoding; with it the title is 30 bytes.
  const std::string title = std::string(1, '\0') + "A title without sync patterns";
  testsupport::PutU32(frame, 0);
  // The next line writes the frame size most significant byte first, over bytes 4 to 7: 30 gives
  // 0, 0, 0, 30.
  for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<uint8_t>((title.size() >> (24 - 8 * i)) & 0xFF);
  frame.push_back(0);
  frame.push_back(0);
  frame.insert(frame.end(), title.begin(), title.end());
  // Zero padding, which makes the tag body 10 + 30 + 300 = 340 bytes.
  frame.resize(frame.size() + 300, 0);  // padding
  Bytes tag = {'I', 'D', '3', 3, 0, 0};
  const size_t size = frame.size();
  // A synchsafe size of 7 bits per byte: 340 = 2 × 128 + 84 gives 0, 0, 2, 84.
  for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
  tag.insert(tag.end(), frame.begin(), frame.end());
  return tag;
}

TEST_F(Mp3Files, Id3v2TagAtTheStartIsSkippedToTheFirstFrame) {
  const std::filesystem::path plain = Encode("plain", 44100, 2, {"-b", "128"});
  Bytes tagged = Id3v2Tag();
  const Bytes audio = testsupport::ReadFileBytes(plain);
  tagged.insert(tagged.end(), audio.begin(), audio.end());
  const std::filesystem::path withTag = tmp_ / "tagged.mp3";
  testsupport::WriteFileBytes(withTag, tagged);

  EXPECT_EQ(MP3GetSampleFreq(withTag.c_str()), 44100);
  Mp3FrameInfo info = Untouched();
  ASSERT_EQ(MP3GetInfo(withTag.c_str(), &info), 1);
  EXPECT_EQ(info.mpegVersion, 1);
  EXPECT_EQ(info.bitrateKbps, 128);
  const auto a = mp3test::DecodeToWav(plain, tmp_ / "plain.wav");
  const auto b = mp3test::DecodeToWav(withTag, tmp_ / "tagged.wav");
  ASSERT_TRUE(a && b);
  const std::vector<int16_t> sa = a->Samples16();
  const std::vector<int16_t> sb = b->Samples16();
  // More than ten stereo frames of 2304 samples (1152 per channel), so equal outputs mean real
  // audio was compared and not two empty decodes.
  ASSERT_GT(sb.size(), 10u * 2304);
  EXPECT_EQ(sa, sb) << "the tag changed the decoded audio";
}

// A nonzero return from the callback stops the decode, which then returns 0.
int32_t StopAtOnce(int32_t) { return 1; }

// The callback receives only the frame number, so the list it fills is reached through this
// global, which is set for one decode only.
std::vector<int32_t>* g_progress = nullptr;
int32_t RecordProgress(int32_t frame) {
  g_progress->push_back(frame);
  return 0;
}

TEST_F(Mp3Files, CallbackSeesEveryFifthFrameAndCanStopTheDecode) {
  const std::filesystem::path mp3 = Encode("cb", 44100, 2, {"-b", "128"});
  const std::filesystem::path wav = tmp_ / "decoded.wav";
  EXPECT_EQ(DecodeMP3(mp3.c_str(), wav.c_str(), StopAtOnce), 0);
  EXPECT_FALSE(std::filesystem::exists(wav)) << "a stopped decode leaves no WAV file";
  // A file that was there before a stopped decode is left as it was.
  const Bytes source = testsupport::ReadFileBytes(tmp_ / "cb.wav");
  EXPECT_EQ(DecodeMP3(mp3.c_str(), (tmp_ / "cb.wav").c_str(), StopAtOnce), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(tmp_ / "cb.wav"), source);

  std::vector<int32_t> progress;
  g_progress = &progress;
  ASSERT_EQ(DecodeMP3(mp3.c_str(), wav.c_str(), RecordProgress), 1);
  g_progress = nullptr;
  const Bytes bytes = testsupport::ReadFileBytes(mp3);
  const size_t decoded = mp3test::WholeFrames(mp3test::WalkFrames(bytes), bytes.size());
  ASSERT_FALSE(progress.empty());
  // Calls arrive for frames 0, 5, 10 and so on, in order.
  for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], static_cast<int32_t>(5 * i));
  // One call for each multiple of 5 below the frame count: 76 decoded frames give frames 0 to 75,
  // which is (76 + 4) / 5 = 16 calls.
  EXPECT_EQ(progress.size(), (decoded + 4) / 5);
  const auto out = testsupport::ReadWav(wav);
  ASSERT_TRUE(out.has_value());
  // 2304 samples per stereo frame, 2 bytes each.
  EXPECT_EQ(out->data.size(), decoded * 2304 * 2);
}

TEST_F(Mp3Files, FileWithoutSyncGivesZerosAndAnEmptyWav) {
  Bytes noise(20000);
  std::mt19937 rng(5);
  // rng() % 255 lies in 0..254, so no 0xFF byte and no frame sync anywhere in the file.
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng() % 255);  // never 0xFF
  const std::filesystem::path mp3 = tmp_ / "nosync.mp3";
  testsupport::WriteFileBytes(mp3, noise);

  Mp3FrameInfo info = Untouched();
  EXPECT_EQ(MP3GetInfo(mp3.c_str(), &info), 0);
  EXPECT_EQ(info.mpegVersion, kUntouched);
  EXPECT_EQ(MP3GetSampleFreq(mp3.c_str()), 0);
  EXPECT_EQ(MP3GetNumFrames(mp3.c_str()), 0);
  const std::filesystem::path wav = tmp_ / "nosync.wav";
  // Without a single frame the decode still succeeds and writes a header with no data.
  ASSERT_EQ(DecodeMP3(mp3.c_str(), wav.c_str(), nullptr), 1);
  const Bytes out = testsupport::ReadFileBytes(wav);
  ASSERT_EQ(out.size(), 44u);
  EXPECT_EQ(std::memcmp(out.data(), "RIFF", 4), 0);
  // The RIFF size is 36, the header without its first 8 bytes, because the data chunk is empty.
  EXPECT_EQ(testsupport::GetU32(out.data() + 4), 36u);
  EXPECT_EQ(std::memcmp(out.data() + 8, "WAVEfmt ", 8), 0);
  // Format 1 is PCM.
  EXPECT_EQ(testsupport::GetU16(out.data() + 20), 1);
  // No frame header at all: CD format (2 channels, 44100 Hz, 16 bits).
  EXPECT_EQ(testsupport::GetU16(out.data() + 22), 2);
  EXPECT_EQ(testsupport::GetU32(out.data() + 24), 44100u);
  // 44100 Hz × 4 bytes per frame = 176400 bytes per second.
  EXPECT_EQ(testsupport::GetU32(out.data() + 28), 176400u);
  EXPECT_EQ(testsupport::GetU16(out.data() + 32), 4);
  EXPECT_EQ(testsupport::GetU16(out.data() + 34), 16);
  EXPECT_EQ(std::memcmp(out.data() + 36, "data", 4), 0);
  // The data chunk declares no bytes.
  EXPECT_EQ(testsupport::GetU32(out.data() + 40), 0u);
}

TEST_F(Mp3Files, MissingFilesFail) {
  const std::filesystem::path missing = tmp_ / "missing.mp3";
  Mp3FrameInfo info = Untouched();
  EXPECT_EQ(MP3GetInfo(missing.c_str(), &info), 0);
  EXPECT_EQ(MP3GetSampleFreq(missing.c_str()), 0);
  EXPECT_EQ(MP3GetNumFrames(missing.c_str()), 0);
  const std::filesystem::path wav = tmp_ / "out.wav";
  EXPECT_EQ(DecodeMP3(missing.c_str(), wav.c_str(), nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(wav)) << "a failed decode created its destination";
  // Encoded only after the checks on the missing file, so that tmp_ holds no destination
  // beforehand.
  const std::filesystem::path mp3 = Encode("ok", 44100, 2, {"-b", "128"}, 0.5);
  // A destination inside a directory that does not exist makes the decode fail.
  EXPECT_EQ(DecodeMP3(mp3.c_str(), (tmp_ / "no" / "such" / "dir.wav").c_str(), nullptr), 0);
  // A null path or a null info pointer returns 0.
  EXPECT_EQ(MP3GetInfo(nullptr, &info), 0);
  EXPECT_EQ(MP3GetInfo(mp3.c_str(), nullptr), 0);
  EXPECT_EQ(DecodeMP3(nullptr, wav.c_str(), nullptr), 0);
}

TEST_F(Mp3Files, TruncatedLastFrameIsNotDecoded) {
  const std::filesystem::path mp3 = Encode("full", 44100, 2, {"-b", "128"});
  const Bytes full = testsupport::ReadFileBytes(mp3);
  const std::vector<Frame> frames = mp3test::WalkFrames(full);
  ASSERT_GT(frames.size(), 10u);
  // Cut the stream in the middle of a frame some way before the end.
  const Frame& cutFrame = frames[frames.size() - 6];
  // The stream ends 200 bytes into the sixth frame from the end, so that frame is incomplete and
  // the five after it are gone.
  const Bytes cut(full.begin(), full.begin() + static_cast<long>(cutFrame.offset + 200));
  const std::filesystem::path truncated = tmp_ / "cut.mp3";
  testsupport::WriteFileBytes(truncated, cut);

  const auto a = mp3test::DecodeToWav(mp3, tmp_ / "full.wav");
  const auto b = mp3test::DecodeToWav(truncated, tmp_ / "cut.wav");
  ASSERT_TRUE(a && b);
  // Every frame before the cut one, and nothing made of the cut frame's bytes.
  const size_t decoded = frames.size() - 6;
  // Only the frames before the cut one lie wholly inside the cut file.
  ASSERT_EQ(mp3test::WholeFrames(frames, cut.size()), decoded);
  const std::vector<int16_t> sa = a->Samples16();
  const std::vector<int16_t> sb = b->Samples16();
  // The uncut stream must decode every frame, or the prefix check below would compare against a
  // short decode.
  ASSERT_EQ(sa.size(), frames.size() * 2304) << "the whole stream lost frames";
  ASSERT_EQ(sb.size(), decoded * 2304);
  // The cut decode must match the start of the full decode sample for sample.
  EXPECT_TRUE(std::equal(sb.begin(), sb.end(), sa.begin()));
}

TEST_F(Mp3Files, GarbageBetweenFramesIsSkippedAndTheDecoderStartsAfresh) {
  const std::filesystem::path first = Encode("first", 44100, 2, {"-b", "128"}, 1.0, 440);
  const std::filesystem::path second = Encode("second", 44100, 2, {"-b", "128"}, 2.0, 1000);
  const Bytes a = testsupport::ReadFileBytes(first);
  const Bytes b = testsupport::ReadFileBytes(second);
  Bytes garbage(1000);
  std::mt19937 rng(11);
  // Garbage without 0xFF bytes, so it holds no frame sync.
  for (uint8_t& x : garbage) x = static_cast<uint8_t>(rng() % 255);
  Bytes joined = a;
  joined.insert(joined.end(), garbage.begin(), garbage.end());
  joined.insert(joined.end(), b.begin(), b.end());
  const std::filesystem::path mp3 = tmp_ / "joined.mp3";
  testsupport::WriteFileBytes(mp3, joined);

  const auto whole = mp3test::DecodeToWav(mp3, tmp_ / "joined.wav");
  const auto alone = mp3test::DecodeToWav(second, tmp_ / "second.wav");
  ASSERT_TRUE(whole && alone);
  const size_t framesOfFirst = mp3test::WalkFrames(a).size();
  const std::vector<int16_t> out = whole->Samples16();
  const std::vector<int16_t> secondAlone = alone->Samples16();
  // Every frame of the first part (its blocks reach into the rest of the file), then the
  // second part exactly as it decodes on its own: reservoir and filters start afresh.
  const size_t firstSamples = framesOfFirst * 2304;
  // Every frame of the first part is counted, then exactly the samples of the second part decoded
  // alone.
  ASSERT_EQ(out.size(), firstSamples + secondAlone.size());
  EXPECT_TRUE(std::equal(secondAlone.begin(), secondAlone.end(), out.begin() + firstSamples));
  const std::vector<int16_t> head(out.begin(), out.begin() + firstSamples);
  // The first part carries the 440 Hz tone and the second the 1000 Hz one, so each stretch must
  // still hold its own tone.
  EXPECT_GT(testsupport::ToneAmplitude(head, 2, 0, 44100, 440), 0.3);
  EXPECT_GT(testsupport::ToneAmplitude(secondAlone, 2, 0, 44100, 1000), 0.3);
}

// A two-channel stream followed by a single-channel one: the single-channel frames come
// out on both sides, equal to the single-channel stream decoded on its own once the
// filter memory from before has run out (after its first frame).
TEST_F(Mp3Files, SingleChannelFramesAfterTwoChannelOnesAreDuplicated) {
  const std::filesystem::path stereo = Encode("stereo", 44100, 2, {"-b", "128", "-m", "s"}, 1.0);
  const std::filesystem::path mono = Encode("mono", 44100, 1, {"-b", "128", "-m", "m"}, 2.0, 660);
  const Bytes a = testsupport::ReadFileBytes(stereo);
  const Bytes b = testsupport::ReadFileBytes(mono);
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  const std::filesystem::path mp3 = tmp_ / "mixed.mp3";
  testsupport::WriteFileBytes(mp3, joined);

  const auto whole = mp3test::DecodeToWav(mp3, tmp_ / "mixed.wav");
  const auto alone = mp3test::DecodeToWav(mono, tmp_ / "mono.wav");
  ASSERT_TRUE(whole && alone);
  ASSERT_EQ(whole->channels, 2);
  const std::vector<int16_t> out = whole->Samples16();
  const std::vector<int16_t> monoAlone = alone->Samples16();
  // Start of the single-channel part: each stereo frame gives 2304 samples.
  const size_t start = mp3test::WalkFrames(a).size() * 2304;
  // Each single-channel sample appears twice in the two-channel output.
  ASSERT_EQ(out.size(), start + monoAlone.size() * 2);
  // Starts at 1152, which skips the first single-channel frame, where filter memory from the
  // stereo part still affects the output.
  for (size_t i = 1152; i < monoAlone.size(); ++i) {
    ASSERT_EQ(out[start + 2 * i], monoAlone[i]) << "sample " << i;
    ASSERT_EQ(out[start + 2 * i + 1], monoAlone[i]) << "sample " << i;
  }
}

TEST_F(Mp3Files, LayerTwoStreamIsReportedButNotDecoded) {
  // Needs ffmpeg to produce a Layer II stream and skips without it.
  if (!testsupport::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  const std::filesystem::path wav = tmp_ / "l2.wav";
  testsupport::WritePcm16Wav(wav, 48000, 2, testsupport::Tone(440, 48000, 2, 48000, 0.5));
  const std::filesystem::path mp2 = tmp_ / "l2.mp2";
  // Encoded at 192 kbit/s; the reported rate below differs because the Layer III table is used.
  const auto r = testsupport::RunTool({"ffmpeg", "-v", "quiet", "-y", "-i", wav.string(),
                                       "-c:a", "mp2", "-b:a", "192k", "-f", "mp2", mp2.string()});
  ASSERT_EQ(r.exitCode, 0);
  Mp3FrameInfo info = Untouched();
  ASSERT_EQ(MP3GetInfo(mp2.c_str(), &info), 1);
  EXPECT_EQ(info.mpegVersion, 1);
  // The bit rate comes from the Layer III table whatever the layer: index 10 is 160.
  EXPECT_EQ(info.bitrateKbps, 160);
  // Only Layer III sets the decoder up; this file reports no rate and decodes to nothing.
  EXPECT_EQ(MP3GetSampleFreq(mp2.c_str()), 0);
  const auto out = mp3test::DecodeToWav(mp2, tmp_ / "l2out.wav");
  ASSERT_TRUE(out.has_value());
  // No Layer III frame: an empty WAV file in the format of the stream's first header.
  EXPECT_EQ(out->channels, 2);
  EXPECT_EQ(out->sampleRate, 48000u);
  EXPECT_EQ(out->blockAlign, 4);
  // 48000 Hz × 4 bytes per frame = 192000 bytes per second.
  EXPECT_EQ(out->avgBytesPerSec, 192000u);
  EXPECT_EQ(out->bitsPerSample, 16);
  // No Layer III frame, so no samples.
  EXPECT_TRUE(out->data.empty());
}

}  // namespace

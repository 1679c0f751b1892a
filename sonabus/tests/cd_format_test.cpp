// Convert2RedBook: WAV files of other formats into CD format (PCM, stereo, 16 bits,
// 44100 Hz), in 32 KiB source blocks, with the anti-image low-pass when up-sampling,
// onto another file or in place; failures and stops leave every file as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include <testsupport/signals.h>
#include <testsupport/tempdir.h>
#include <testsupport/tools.h>
#include <testsupport/wav.h>

#include "sonabus.h"

namespace fs = std::filesystem;
using testsupport::Bytes;

namespace {

// Reads a converted file and checks that it is a canonical CD-format WAV file.
std::vector<int16_t> ReadCd(const fs::path& path) {
  // On an unreadable file the calling test fails through EXPECT_TRUE and no samples come back.
  const auto wav = testsupport::ReadWav(path);
  EXPECT_TRUE(wav.has_value()) << path;
  if (!wav) return {};
  EXPECT_EQ(wav->formatTag, 1);
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->sampleRate, 44100u);
  EXPECT_EQ(wav->bitsPerSample, 16);
  // 176400 is 44100 frames times 2 channels times 2 bytes.
  EXPECT_EQ(wav->avgBytesPerSec, 176400u);
  const Bytes bytes = testsupport::ReadFileBytes(path);
  // The RIFF size at byte 4 must be the file size less 8.
  EXPECT_EQ(testsupport::GetU32(bytes.data() + 4), bytes.size() - 8);
  // The data size at byte 40 must be the file size less 44, which holds only when a 16-byte format
  // chunk is followed directly by the data chunk and nothing comes after it.
  EXPECT_EQ(testsupport::GetU32(bytes.data() + 40), bytes.size() - 44);
  return wav->Samples16();
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  // Sorted so that comparisons do not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

// NoteProgress appends every byte count it is called with; each test clears this before the
// conversion it watches.
std::vector<int32_t> g_progress;
int32_t NoteProgress(int32_t bytes) {
  g_progress.push_back(bytes);
  // Returning 0 lets the conversion go on.
  return 0;
}
// Returns nonzero from 98304 bytes (three blocks) on, and a conversion stopped this way must fail.
int32_t StopAtThirdBlock(int32_t bytes) { return bytes >= 3 * 32768; }

class CdFormatTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
};

}  // namespace

// 22050 Hz mono 8-bit: twice the frames, the tone on both channels, and the images that
// up-sampling leaves above 11025 Hz at least 60 dB below it.
TEST_F(CdFormatTest, LowRateMono8BitBecomesCdFormatWithImagesFilteredOut) {
  constexpr uint32_t kRate = 22050;
  constexpr size_t kFrames = 3 * kRate;
  const auto tone = testsupport::Tone(3000, kRate, 1, kFrames, 0.5);
  std::vector<uint8_t> pcm8(tone.size());
  // The top byte of each 16-bit sample plus 128 gives unsigned 8-bit; example: -16384 >> 8 is -64,
  // stored as 64.
  for (size_t i = 0; i < tone.size(); ++i) pcm8[i] = static_cast<uint8_t>((tone[i] >> 8) + 128);
  const auto source = dir_ / "low.wav";
  const auto target = dir_ / "cd.wav";
  testsupport::WritePcm8Wav(source, kRate, 1, pcm8);
  const Bytes sourceBytes = testsupport::ReadFileBytes(source);

  // Convert2RedBook gives 1 on success and 0 on failure, as the cases below check.
  ASSERT_EQ(Convert2RedBook(source.c_str(), target.c_str(), nullptr), 1);
  EXPECT_EQ(testsupport::ReadFileBytes(source), sourceBytes) << "the source changed";
  const auto out = ReadCd(target);
  const size_t frames = out.size() / 2;
  // 3 s at 22050 Hz is 66150 frames, so about 132300 frames at 44100 Hz, within 64.
  EXPECT_NEAR(static_cast<double>(frames), 2.0 * kFrames, 64) << "about twice the frames";

  // One second from the middle, away from the edges.
  const std::vector<int16_t> middle(out.begin() + 2 * 44100, out.begin() + 4 * 44100);
  for (uint16_t channel : {0, 1}) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    const double level = testsupport::ToneAmplitude(middle, 2, channel, 44100, 3000);
    EXPECT_NEAR(level, 0.5, 0.03);
    double worst = 0;
    double worstHz = 0;
    // Scans 11100 to 22000 Hz in 50 Hz steps and keeps the strongest component.
    for (double hz = 11100; hz <= 22000; hz += 50) {
      const double image = testsupport::ToneAmplitude(middle, 2, channel, 44100, hz);
      if (image > worst) worst = image, worstHz = hz;
    }
    // 60 dB is an amplitude ratio of 1000.
    EXPECT_GE(testsupport::ToDecibels(level / worst), 60.0)
        << "strongest component above 11025 Hz: " << worstHz << " Hz";
    // Up-sampling by two mirrors the 3000 Hz tone about 22050 Hz down to 19050 Hz.
    EXPECT_LT(testsupport::ToneAmplitude(middle, 2, channel, 44100, 22050 - 3000), level / 1000)
        << "the 19050 Hz image";
  }
}

TEST_F(CdFormatTest, Float48kBecomesCdFormat) {
  constexpr uint32_t kRate = 48000;
  constexpr size_t kFrames = 2 * kRate;
  testsupport::WavSpec spec;
  // Format tag 3 is IEEE float, here with 32 bits per sample.
  spec.formatTag = 3;
  spec.sampleRate = kRate;
  spec.bitsPerSample = 32;
  Bytes data;
  for (size_t f = 0; f < kFrames; ++f) {
    // Left carries 1000 Hz at 0.4 and right carries 2500 Hz at 0.2, so each channel can be traced
    // on its own.
    const float left = 0.4f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * f / kRate));
    const float right = 0.2f * static_cast<float>(std::sin(2 * M_PI * 2500.0 * f / kRate));
    for (float v : {left, right}) {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      testsupport::PutU32(data, bits);
    }
  }
  const auto source = dir_ / "float.wav";
  const auto target = dir_ / "cd.wav";
  testsupport::WriteWav(source, spec, data);
  g_progress.clear();
  ASSERT_EQ(Convert2RedBook(source.c_str(), target.c_str(), NoteProgress), 1);
  const auto out = ReadCd(target);
  // 96000 frames at 48 kHz become 88200 frames at 44.1 kHz.
  EXPECT_NEAR(static_cast<double>(out.size() / 2), kFrames * 44100.0 / kRate, 64);
  EXPECT_NEAR(testsupport::ToneAmplitude(out, 2, 0, 44100, 1000), 0.4, 0.02);
  EXPECT_NEAR(testsupport::ToneAmplitude(out, 2, 1, 44100, 2500), 0.2, 0.02);
  // The right channel's 2500 Hz must not show on the left.
  EXPECT_LT(testsupport::ToneAmplitude(out, 2, 0, 44100, 2500), 0.002) << "channels kept apart";
  // 768000 source bytes: the first block, 22 in the loop (each reported with the bytes
  // converted before it), and the rest.
  ASSERT_EQ(g_progress.size(), 22u);
  // 768000 bytes (96000 frames of 8 bytes) are 23 full blocks plus 14336 bytes; the reports run
  // 32768, 65536 and so on up to 22 × 32768 = 720896.
  for (size_t i = 0; i < g_progress.size(); ++i)
    EXPECT_EQ(g_progress[i], static_cast<int32_t>((i + 1) * 32768));
}

TEST_F(CdFormatTest, ConvertingInPlaceLeavesOnlyTheConvertedFile) {
  // One second of stereo at 32000 Hz, so about 44100 frames after conversion.
  const auto tone = testsupport::Tone(440, 32000, 2, 32000, 0.5);
  const auto path = dir_ / "song.wav";
  testsupport::WritePcm16Wav(path, 32000, 2, tone);
  ASSERT_EQ(Convert2RedBook(path.c_str(), path.c_str(), nullptr), 1);
  auto out = ReadCd(path);
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 44100, 64);
  // The conversion leaves no other file behind.
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"song.wav"}) << "no \"RB\" file";

  // The same file under another spelling is converted in place too.
  testsupport::WritePcm16Wav(path, 32000, 2, tone);
  // "dir/./song.wav" differs as a string yet names the same file, so it must count as in place
  // too.
  const std::string other = (dir_ / "." / "song.wav").string();
  ASSERT_EQ(Convert2RedBook(path.c_str(), other.c_str(), nullptr), 1);
  out = ReadCd(path);
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 44100, 64);
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"song.wav"});
}

// A data chunk of exactly 32768 bytes is one block: converted in one call, no block in
// the loop (no progress call), the whole sound out.
TEST_F(CdFormatTest, DataOfExactlyOneBlockIsConvertedInOneGo) {
  const auto tone = testsupport::Tone(1000, 22050, 2, 8192, 0.5);  // 32768 bytes
  const auto source = dir_ / "block.wav";
  const auto target = dir_ / "cd.wav";
  testsupport::WritePcm16Wav(source, 22050, 2, tone);
  g_progress.clear();
  ASSERT_EQ(Convert2RedBook(source.c_str(), target.c_str(), NoteProgress), 1);
  EXPECT_TRUE(g_progress.empty());
  const auto out = ReadCd(target);
  // 8192 frames at 22050 Hz double to 16384 frames at 44100 Hz.
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 16384, 16) << "the resampler's tail is in";
  // Trims 2000 frames at each end, where the resampler's edges lie.
  const std::vector<int16_t> middle(out.begin() + 2 * 2000, out.end() - 2 * 2000);
  EXPECT_NEAR(testsupport::EstimateFrequency(middle, 2, 0, 44100), 1000, 5);
}

// Compressed sources made by the reference tools: IMA ADPCM and GSM 6.10.
TEST_F(CdFormatTest, AdpcmAndGsmSourcesAreConverted) {
  const auto plain = dir_ / "plain.wav";
  // Four seconds of a 400 Hz mono tone at 8000 Hz, from which each tool makes a compressed copy.
  testsupport::WritePcm16Wav(plain, 8000, 1, testsupport::Tone(400, 8000, 1, 4 * 8000, 0.5));
  struct Case {
    std::string name;
    std::vector<std::string> command;
  };
  std::vector<Case> cases;
  if (testsupport::HaveTool("sox")) {
    cases.push_back({"ima-sox.wav", {"sox", plain.string(), "-e", "ima-adpcm", (dir_ / "ima-sox.wav").string()}});
    cases.push_back({"gsm-sox.wav", {"sox", plain.string(), "-e", "gsm-full-rate", (dir_ / "gsm-sox.wav").string()}});
  }
  if (testsupport::HaveTool("ffmpeg")) {
    cases.push_back({"ms-ffmpeg.wav", {"ffmpeg", "-v", "error", "-y", "-i", plain.string(), "-c:a",
                                       "adpcm_ms", (dir_ / "ms-ffmpeg.wav").string()}});
    cases.push_back({"gsm-ffmpeg.wav", {"ffmpeg", "-v", "error", "-y", "-i", plain.string(), "-c:a",
                                        "gsm_ms", (dir_ / "gsm-ffmpeg.wav").string()}});
  }
  // Each tool's cases run only where it is installed; with neither tool the test fails instead of
  // passing with no cases.
  ASSERT_FALSE(cases.empty()) << "neither sox nor ffmpeg is installed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto made = testsupport::RunTool(c.command);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto source = dir_ / c.name;
    const auto wav = testsupport::ReadWav(source);
    ASSERT_TRUE(wav.has_value());
    // Checks that the tool really wrote a compressed format.
    EXPECT_NE(wav->formatTag, 1) << "the tool wrote plain PCM";
    const auto target = dir_ / ("cd-" + c.name);
    ASSERT_EQ(Convert2RedBook(source.c_str(), target.c_str(), nullptr), 1);
    const auto out = ReadCd(target);
    // All four seconds, and nothing beyond the padding of the last codec block, which
    // the reference decoder (it ignores fact chunks) gives as sound too.
    EXPECT_GE(out.size() / 2, 4 * 44100u - 64);
    if (testsupport::HaveTool("ffmpeg")) {
      const auto reference = testsupport::RunTool(
          {"ffmpeg", "-v", "error", "-i", source.string(), "-f", "s16le", "-ar", "44100", "-ac", "2", "-"});
      ASSERT_EQ(reference.exitCode, 0) << reference.err;
      // The reference output is 16-bit stereo at 4 bytes a frame, so its frame count is its size
      // divided by 4.
      EXPECT_LE(out.size() / 2, reference.out.size() / 4 + 64);
    }
    // Samples 88200 to 264600 are frames 44100 to 132300, seconds 1 to 3.
    const std::vector<int16_t> middle(out.begin() + 2 * 44100, out.begin() + 3 * 2 * 44100);
    EXPECT_NEAR(testsupport::EstimateFrequency(middle, 2, 0, 44100), 400, 4);
    // The mono source must reach the right channel too.
    EXPECT_NEAR(testsupport::ToneAmplitude(middle, 2, 1, 44100, 400), 0.5, 0.1);
  }
}

TEST_F(CdFormatTest, FailuresAndStopsLeaveEveryFileAsItWas) {
  const auto good = dir_ / "good.wav";
  testsupport::WritePcm16Wav(good, 22050, 2, testsupport::Noise(5, 2, 5 * 22050, 0.5));
  const auto target = dir_ / "target.wav";
  // An existing target of 500 bytes of 0x33, which every failing call must leave as it is.
  testsupport::WriteFileBytes(target, Bytes(500, 0x33));
  const auto noWav = dir_ / "text.wav";
  testsupport::WriteFileBytes(noWav, Bytes(300, 'x'));
  testsupport::WavSpec longFmt;
  longFmt.writeCbSize = true;
  longFmt.fmtExtra = Bytes(80, 0);  // 18 + 80 bytes: beyond the 96 the converter keeps
  const auto longFormat = dir_ / "long-format.wav";
  testsupport::WriteWav(longFormat, longFmt, Bytes(4000, 0));
  testsupport::WavSpec unknown;
  // A format tag that no decoder handles.
  unknown.formatTag = 0x7777;
  const auto unknownFormat = dir_ / "unknown.wav";
  testsupport::WriteWav(unknownFormat, unknown, Bytes(4000, 1));
  testsupport::WavSpec lying;
  // The header claims 1000000 data bytes while only 4000 follow.
  lying.dataDeclaredSize = 1000000;
  const auto truncated = dir_ / "truncated.wav";
  testsupport::WriteWav(truncated, lying, Bytes(4000, 1));

  // Names and contents from before any call, compared at the end.
  const auto before = Entries(dir_.path());
  std::vector<Bytes> contents;
  for (const auto& name : before) contents.push_back(testsupport::ReadFileBytes(dir_ / name));

  struct Case {
    std::string what;
    std::string source;
    std::string target;
    ProgressCallback callback;
  };
  const std::vector<Case> cases = {
      {"missing source", (dir_ / "none.wav").string(), target.string(), nullptr},
      {"not a WAV file", noWav.string(), target.string(), nullptr},
      {"format chunk over 96 bytes", longFormat.string(), target.string(), nullptr},
      {"format nothing decodes", unknownFormat.string(), target.string(), nullptr},
      {"data beyond the end of the file", truncated.string(), target.string(), nullptr},
      {"target in a missing folder", good.string(), (dir_ / "no" / "x.wav").string(), nullptr},
      {"target is a folder", good.string(), dir_.path().string(), nullptr},
      {"source is a folder", dir_.path().string(), target.string(), nullptr},
      {"stopped by the callback", good.string(), target.string(), StopAtThirdBlock},
      {"stopped in place", good.string(), good.string(), StopAtThirdBlock},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert2RedBook(c.source.c_str(), c.target.c_str(), c.callback), 0) << c.what;
  }
  // Null source or target names fail as well.
  EXPECT_EQ(Convert2RedBook(nullptr, target.c_str(), nullptr), 0);
  EXPECT_EQ(Convert2RedBook(good.c_str(), nullptr, nullptr), 0);

  // No target, temporary or partial file may remain.
  EXPECT_EQ(Entries(dir_.path()), before) << "a file appeared or went";
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(testsupport::ReadFileBytes(dir_ / before[i]), contents[i]) << before[i] << " changed";
}

// Rates no audio format uses (below 1000 Hz) are refused, since converting them would turn
// a tiny file into gigabytes; the lowest rate accepted converts in bounded pieces into
// the whole sound.
TEST_F(CdFormatTest, RatesBelowOneThousandHertzAreRefusedAndTheLowestConvertsWhole) {
  // 999, 3 and 1 Hz all lie below the 1000 Hz floor.
  for (uint32_t rate : {999u, 3u, 1u}) {
    std::vector<uint8_t> samples(11000);
    // A square wave of ±60 around the unsigned midpoint 128.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(128 + (i % 2 ? 60 : -60));
    const auto source = dir_ / "slow.wav";
    testsupport::WritePcm8Wav(source, rate, 1, samples);
    const auto target = dir_ / "cd.wav";
    // Filled beforehand so that a refused conversion is seen to leave the target alone.
    testsupport::WriteFileBytes(target, Bytes{1, 2, 3});
    ASSERT_EQ(Convert2RedBook(source.c_str(), target.c_str(), nullptr), 0) << rate << " Hz";
    EXPECT_EQ(testsupport::ReadFileBytes(target), (Bytes{1, 2, 3})) << rate << " Hz";
    EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"cd.wav", "slow.wav"})) << rate << " Hz";
  }

  // 1000 Hz, 8-bit mono: every source byte becomes 44.1 frames; a 100 Hz tone stays one.
  const size_t frames = 5 * 32768 + 1000;
  // 5 × 32768 + 1000 = 164840 frames at one byte a frame, more than five 32 KiB blocks, so the
  // work runs in several pieces.
  std::vector<uint8_t> tone(frames);
  for (size_t i = 0; i < frames; ++i) {
    tone[i] = static_cast<uint8_t>(std::lround(128 + 80 * std::sin(2 * M_PI * 100.0 * static_cast<double>(i) / 1000.0)));
  }
  testsupport::WritePcm8Wav(dir_ / "slow.wav", 1000, 1, tone);
  ASSERT_EQ(Convert2RedBook((dir_ / "slow.wav").c_str(), (dir_ / "cd.wav").c_str(), nullptr), 1);
  const std::vector<int16_t> out = ReadCd(dir_ / "cd.wav");
  // 164840 × 44.1 ≈ 7269444 frames, within 100.
  EXPECT_NEAR(static_cast<double>(out.size() / 2), frames * 44.1, 100.0);
  // The mono tone keeps its 100 Hz on both channels.
  EXPECT_NEAR(testsupport::EstimateFrequency(out, 2, 0, 44100), 100.0, 1.0);
  EXPECT_NEAR(testsupport::EstimateFrequency(out, 2, 1, 44100), 100.0, 1.0);
}

// MP3-to-WAV conversion: output against the reference decoder, destinations, status and
// stopping.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <testsupport/signals.h>

#include "player_library.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ReadWav;

class ConvertTest : public LibraryTest {
 protected:
  // Runs one conversion to its end and returns the statuses seen on the way.
  std::vector<int32_t> ConvertToEnd(const fs::path& source, const std::string& destination) {
    // Records every status seen while polling, ending with the -1024 that stopped the wait. The
    // start is an EXPECT, so a refused start is reported and the wait then fails on timeout.
    std::vector<int32_t> seen;
    EXPECT_EQ(api().Mp32WAVStart(source.c_str(), destination.c_str()), 0) << source;
    EXPECT_TRUE(WaitFor([&] {
      seen.push_back(api().Mp32WAVGetEncodeStatus());
      return seen.back() == -1024;
    })) << "conversion of " << source << " never ended";
    return seen;
  }

  fs::path ToneMp3(const std::string& name, uint32_t rate, uint16_t channels, double seconds) {
    const fs::path mp3 = dir_ / name;
    const auto frames = static_cast<size_t>(rate * seconds);
    // Stereo sources carry 440 Hz and 660 Hz tones and mono sources a single 523 Hz tone, all at
    // level 0.4.
    const std::vector<int16_t> samples =
        channels == 2 ? testsupport::StereoTones(440, 660, rate, frames, 0.4)
                      : testsupport::Tone(523, rate, 1, frames, 0.4);
    EXPECT_TRUE(EncodeMp3(mp3, rate, channels, samples)) << "lame failed for " << name;
    return mp3;
  }

  // An MP3 file of many seconds made by repeating the frames of a short one.
  fs::path LongMp3(int repeats) {
    // A 2 s piece repeated `repeats` times, so 30 repeats give about 60 s and 150 repeats about
    // 300 s.
    const fs::path piece = ToneMp3("piece.mp3", 44100, 2, 2.0);
    const testsupport::Bytes bytes = ReadFileBytes(piece);
    testsupport::Bytes all;
    for (int i = 0; i < repeats; ++i) all.insert(all.end(), bytes.begin(), bytes.end());
    const fs::path mp3 = dir_ / "long.mp3";
    testsupport::WriteFileBytes(mp3, all);
    return mp3;
  }
};

TEST_F(ConvertTest, WavOutputEqualsReferenceDecoderWithMatchingHeaderSizes) {
  std::vector<fs::path> sources = {ToneMp3("stereo44.mp3", 44100, 2, 1.5),
                                   ToneMp3("mono22.mp3", 22050, 1, 1.0),
                                   ToneMp3("stereo32.mp3", 32000, 2, 0.7)};
  // A stretch of noise in the middle: like the reference decoder, the conversion ends
  // at damage it cannot resynchronise past.
  testsupport::Bytes damaged = ReadFileBytes(sources[0]);
  // A linear congruential generator seeded with 99 makes the noise the same on every run. Each
  // byte is taken from the top 8 bits of the 32-bit state, over 3000 bytes starting at the middle
  // of the file.
  uint32_t state = 99;
  for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 3000; ++i) {
    state = state * 1103515245u + 12345u;
    damaged[i] = static_cast<uint8_t>(state >> 24);
  }
  sources.push_back(dir_ / "damaged.mp3");
  testsupport::WriteFileBytes(sources.back(), damaged);
  // The conformance bitstreams come from a folder named by an environment variable; without it the
  // test fails rather than skips.
  const char* vectors = std::getenv("VELMORA_MP3_VECTORS");
  ASSERT_NE(vectors, nullptr) << "VELMORA_MP3_VECTORS is not set";
  for (const char* name : {"l3-compl.bit", "l3-si_block.bit", "l3-hecommon.bit", "M2L3_compl24.bit"}) {
    sources.push_back(fs::path(vectors) / name);
  }
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.string());
    int rate = 0;
    int channels = 0;
    // mpg123 supplies the expected samples and also the rate and channel count the WAV header must
    // state.
    const auto reference = testsupport::DecodeMp3WithMpg123(source, &rate, &channels);
    ASSERT_TRUE(reference.has_value()) << "mpg123 cannot decode the source";

    const fs::path out = dir_ / (source.stem().string() + ".wav");
    ConvertToEnd(source, "wav:" + out.string());
    const auto wav = ReadWav(out);
    ASSERT_TRUE(wav.has_value()) << "no WAV file written";
    EXPECT_EQ(wav->formatTag, 1);
    EXPECT_EQ(wav->bitsPerSample, 16);
    EXPECT_EQ(static_cast<int>(wav->sampleRate), rate);
    EXPECT_EQ(static_cast<int>(wav->channels), channels);
    // The data size field must match the data present, and the RIFF size must equal the file size
    // less 8, the bytes of the "RIFF" tag and the size field itself.
    EXPECT_EQ(wav->dataDeclaredSize, wav->data.size()) << "data size field";
    EXPECT_EQ(wav->riffSize + 8, fs::file_size(out)) << "RIFF size field";
    const std::vector<int16_t> samples = wav->Samples16();
    const std::vector<int16_t> expected(reference->begin(), reference->end());
    // The counts are asserted equal first so the sample-by-sample comparison runs over matching
    // lengths.
    ASSERT_EQ(samples.size(), expected.size()) << "sample count differs from mpg123";
    const testsupport::Difference diff = testsupport::Compare(samples, expected);
    EXPECT_EQ(diff.maxAbs, 0) << "first mismatch at sample " << diff.firstMismatch;
  }
}

// The stream switches between single-channel and stereo frames. The WAV keeps the first
// frame's format (mono) for every frame, where the reference tool's WAV writer stops at
// the first change; the leading mono frames match the conformance decode.
TEST_F(ConvertTest, StreamWithModeChangesIsConvertedWholeInTheFirstFormat) {
  const char* vectors = std::getenv("VELMORA_MP3_VECTORS");
  ASSERT_NE(vectors, nullptr) << "VELMORA_MP3_VECTORS is not set";
  const fs::path source = fs::path(vectors) / "l3-he_mode.bit";
  const fs::path out = dir_ / "he_mode.wav";
  ConvertToEnd(source, "wav:" + out.string());
  const auto wav = ReadWav(out);
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(wav->channels, 1);
  EXPECT_EQ(wav->dataDeclaredSize, wav->data.size());
  // 128 mono frames of 1152 samples give 147456 samples expected in the WAV.
  constexpr size_t kFrames = 128;           // frames in the stream
  constexpr size_t kLeadingMonoFrames = 10;
  constexpr size_t kSamplesPerFrame = 1152;
  const std::vector<int16_t> samples = wav->Samples16();
  EXPECT_EQ(samples.size(), kFrames * kSamplesPerFrame) << "not every frame was converted";
  const std::vector<int16_t> reference =
      testsupport::ToSamples(ReadFileBytes(fs::path(vectors) / "l3-he_mode.pcm"));
  // Only the first 10 x 1152 = 11520 samples are compared with the conformance PCM, and a
  // difference of 1 is allowed.
  const size_t leading = kLeadingMonoFrames * kSamplesPerFrame;
  ASSERT_GE(samples.size(), leading);
  const testsupport::Difference diff = testsupport::Compare(
      std::vector<int16_t>(samples.begin(), samples.begin() + leading),
      std::vector<int16_t>(reference.begin(), reference.begin() + leading));
  EXPECT_LE(diff.maxAbs, 1) << "first mismatch at sample " << diff.firstMismatch;
}

TEST_F(ConvertTest, RawBareAndStandardOutputDestinationsCarryTheSamePcm) {
  const fs::path source = ToneMp3("tone.mp3", 44100, 2, 1.0);
  const fs::path wavPath = dir_ / "reference.wav";
  // The WAV conversion gives the reference PCM, its data chunk, and the other destinations must
  // carry exactly those bytes.
  ConvertToEnd(source, "wav:" + wavPath.string());
  const auto wav = ReadWav(wavPath);
  ASSERT_TRUE(wav.has_value());
  ASSERT_FALSE(wav->data.empty());

  const fs::path raw = dir_ / "prefixed.pcm";
  ConvertToEnd(source, "raw:" + raw.string());
  EXPECT_EQ(ReadFileBytes(raw), wav->data) << "raw: destination";

  const fs::path bare = dir_ / "bare.wav";  // a .wav name without the prefix is still raw
  ConvertToEnd(source, bare.string());
  EXPECT_EQ(ReadFileBytes(bare), wav->data) << "bare path destination";

  // "-" goes to file descriptor 1, which is pointed at a file for the conversion.
  const fs::path stdoutFile = dir_ / "stdout.pcm";
  // Buffered test output is flushed first so none of it lands in the redirected file.
  std::fflush(stdout);
  // The original standard output is saved with dup, then descriptor 1 is pointed at the file. The
  // separate descriptor from open is closed because descriptor 1 now holds the file, and the saved
  // one puts standard output back after the conversion.
  const int saved = dup(STDOUT_FILENO);
  const int target = open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(saved, 0);
  ASSERT_GE(target, 0);
  dup2(target, STDOUT_FILENO);
  close(target);
  ConvertToEnd(source, "-");
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(ReadFileBytes(stdoutFile), wav->data) << "standard output destination";
}

TEST_F(ConvertTest, StatusRisesFromZeroToHundredThenReadsFinished) {
  // Before any start, the status already reads -1024, the same as after a finished conversion.
  EXPECT_EQ(api().Mp32WAVGetEncodeStatus(), -1024) << "before any start";
  const fs::path source = LongMp3(30);
  const std::vector<int32_t> seen = ConvertToEnd(source, "wav:" + (dir_ / "out.wav").string());
  // At least one running status and the final -1024 must have been seen.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.back(), -1024);
  // Every status before the final one must be in 0 to 100 and never fall below the one before it.
  const std::vector<int32_t> running(seen.begin(), seen.end() - 1);
  ASSERT_FALSE(running.empty()) << "the status never showed a running conversion";
  for (size_t i = 0; i < running.size(); ++i) {
    EXPECT_GE(running[i], 0) << "status " << i;
    EXPECT_LE(running[i], 100) << "status " << i;
    if (i > 0) {
      EXPECT_GE(running[i], running[i - 1]) << "status went back at " << i;
    }
  }
  // The last running value must be above 90, so the count reaches near the end before the status
  // switches to finished.
  EXPECT_GT(running.back(), 90) << "the last status before the end";
  EXPECT_EQ(api().Mp32WAVGetEncodeStatus(), -1024) << "after the end";
  EXPECT_EQ(api().Mp32WAVStop(), 0) << "stop after the end";
}

TEST_F(ConvertTest, StopDuringLongFileEndsTheThreadAndLeavesTheDestinationAsItWas) {
  // Stopping with nothing running is not an error.
  EXPECT_EQ(api().Mp32WAVStop(), 0) << "stop with no conversion";
  // The 300 s source keeps the conversion running long enough for the stop to land mid-way.
  const fs::path source = LongMp3(150);  // five minutes of sound
  const fs::path out = dir_ / "partial.wav";
  ASSERT_EQ(api().Mp32WAVStart(source.c_str(), ("wav:" + out.string()).c_str()), 0);
  // Waiting for a status of at least 1 makes sure the conversion has really begun before it is
  // stopped.
  ASSERT_TRUE(WaitFor([&] { return api().Mp32WAVGetEncodeStatus() >= 1; }));
  EXPECT_EQ(api().Mp32WAVStop(), 0);
  // The status must read -1024 right after the stop returns, so the stop waits for the conversion
  // to end.
  EXPECT_EQ(api().Mp32WAVGetEncodeStatus(), -1024) << "the conversion outlived Mp32WAVStop";
  // A stopped conversion is no file: nothing is left, and an earlier file stays whole.
  EXPECT_FALSE(fs::exists(out));
  // A ten-byte file stands in the destination's place before the second run; the stopped
  // conversion must leave it byte-identical.
  testsupport::WriteFileBytes(out, testsupport::Bytes(10, 'e'));
  ASSERT_EQ(api().Mp32WAVStart(source.c_str(), ("wav:" + out.string()).c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return api().Mp32WAVGetEncodeStatus() >= 1; }));
  EXPECT_EQ(api().Mp32WAVStop(), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(out), testsupport::Bytes(10, 'e'));
  // No name in the folder may begin with ".partial.wav", the prefix the test treats as a
  // temporary.
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".partial.wav", 0), 0u)
        << "a temporary was left behind: " << entry.path();
  }
}

TEST_F(ConvertTest, StartFailuresAndUnwritableDestination) {
  const fs::path notMp3 = dir_ / "notes.txt";
  testsupport::WriteFileBytes(notMp3, testsupport::Bytes(8192, 'x'));
  const fs::path empty = dir_ / "empty.mp3";
  testsupport::WriteFileBytes(empty, {});
  const std::string out = "wav:" + (dir_ / "out.wav").string();
  struct Case {
    fs::path source;
    int32_t expected;
  } cases[] = {
      {dir_ / "missing.mp3", 1101},
      {dir_.path(), 1101},  // a folder is not a file to decode
      {notMp3, 1102},
      {empty, 1102},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api().Mp32WAVStart(c.source.c_str(), out.c_str()), c.expected) << c.source;
    EXPECT_EQ(api().Mp32WAVGetEncodeStatus(), -1024) << c.source;
  }

  // A destination that cannot be created, or that is a device, is refused at the start.
  const fs::path source = ToneMp3("tone.mp3", 44100, 2, 0.5);
  // A destination in a folder that does not exist, and /dev/full with either prefix, must be
  // refused at the start with 1103.
  const std::string nowhere = "wav:" + (dir_ / "no-such-folder" / "out.wav").string();
  for (const std::string& destination : {nowhere, std::string("raw:/dev/full"), std::string("wav:/dev/full")}) {
    EXPECT_EQ(api().Mp32WAVStart(source.c_str(), destination.c_str()), 1103) << destination;
    EXPECT_EQ(api().Mp32WAVGetEncodeStatus(), -1024) << destination;
  }
  // The refused destination must not make its folder appear.
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(ConvertTest, SecondStartReplacesARunningConversion) {
  const fs::path longSource = LongMp3(150);
  const fs::path shortSource = ToneMp3("short.mp3", 44100, 2, 0.5);
  const fs::path first = dir_ / "first.wav";
  const fs::path second = dir_ / "second.wav";
  // The long conversion is still running when ConvertToEnd issues the second start.
  ASSERT_EQ(api().Mp32WAVStart(longSource.c_str(), ("wav:" + first.string()).c_str()), 0);
  ConvertToEnd(shortSource, "wav:" + second.string());
  // The first conversion was replaced before its end, so it leaves no file, and the second one
  // must hold as many samples as mpg123 decodes from its source.
  EXPECT_FALSE(fs::exists(first)) << "the replaced conversion was stopped: it leaves no file";
  const auto secondWav = ReadWav(second);
  ASSERT_TRUE(secondWav.has_value());
  const auto reference = testsupport::DecodeMp3WithMpg123(shortSource);
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ(secondWav->Samples16().size(), reference->size());
}

}  // namespace
}  // namespace player_test

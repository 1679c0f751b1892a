// The player on the virtual sound device: start, pause, seek, end, release and errors.
#include <fcntl.h>
#include <unistd.h>

#include <testsupport/signals.h>

#include "player_library.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;
using testsupport::ToneAmplitude;

// Sample rate of every generated sound; kRate frames make one second.
constexpr uint32_t kRate = 44100;

class PlaybackTest : public LibraryTest {
 protected:
  // EXPECT rather than ASSERT, as the helper returns a value: a lame failure is recorded and the
  // path is still returned.
  fs::path Mp3(const std::string& name, const std::vector<int16_t>& stereo) {
    const fs::path mp3 = dir_ / name;
    EXPECT_TRUE(EncodeMp3(mp3, kRate, 2, stereo)) << "lame failed for " << name;
    return mp3;
  }
  // Always writes tone.mp3, so a second call in one test overwrites the first file.
  fs::path ToneMp3(double seconds) {
    return Mp3("tone.mp3", testsupport::Tone(440, kRate, 2, static_cast<size_t>(kRate * seconds), 0.4));
  }
  // First half 440 Hz, second half 1000 Hz.
  fs::path TwoHalvesMp3(double seconds) {
    // For 4.0 seconds each half is 88200 frames.
    const auto half = static_cast<size_t>(kRate * seconds / 2);
    std::vector<int16_t> samples = testsupport::Tone(440, kRate, 2, half, 0.4);
    const std::vector<int16_t> second = testsupport::Tone(1000, kRate, 2, half, 0.4);
    samples.insert(samples.end(), second.begin(), second.end());
    return Mp3("halves.mp3", samples);
  }
};

TEST_F(PlaybackTest, NothingPlaysBeforeRestartThenTheWholeFilePlaysToTheEnd) {
  const fs::path mp3 = ToneMp3(2.0);
  // mpg123's decoding of the same file is the sample-exact reference for the player's output.
  const auto reference = testsupport::DecodeMp3WithMpg123(mp3);
  ASSERT_TRUE(reference.has_value());
  const std::vector<int16_t> expected(reference->begin(), reference->end());

  fs::remove(CapturePath());
  ASSERT_EQ(api().PlayInit(mp3.c_str()), 0);
  EXPECT_EQ(api().GetPlayPosition(), 0);
  // Frames are samples / 2 for stereo; 88200 frames would give 88200 × 1000 / 44100 = 2000 ms,
  // checked within 30 ms.
  const int32_t expectedMs = static_cast<int32_t>(expected.size() / 2 * 1000 / kRate);
  EXPECT_NEAR(api().GetPlayDuration(), expectedMs, 30);
  // Time in which a player that started by itself would have played half the file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(api().GetPlayPosition(), 0) << "decoding started before PlayRestart";

  ASSERT_EQ(api().PlayRestart(), 0);
  // Every polled position is kept, to check afterwards that the position only moves forward.
  std::vector<int32_t> positions;
  ASSERT_TRUE(WaitFor([&] {
    positions.push_back(api().GetPlayPosition());
    return positions.back() == -1;
  })) << "playback never ended";
  // Starts at 1 to compare each poll with the one before and stops before the last entry, the -1
  // that ends the loop; positions are percentages of the file, so none exceeds 100.
  for (size_t i = 1; i + 1 < positions.size(); ++i) {
    EXPECT_GE(positions[i], positions[i - 1]) << "position went back at poll " << i;
    EXPECT_LE(positions[i], 100);
  }
  // The end state stays visible until the player is released.
  EXPECT_EQ(api().GetPlayPosition(), -1) << "after the end, before PlayDeInit";
  EXPECT_NEAR(api().GetPlayDuration(), expectedMs, 30) << "duration after the end";
  EXPECT_EQ(api().PlayDeInit(), 0);

  const auto played = testsupport::ReadWav(CapturePath());
  ASSERT_TRUE(played.has_value()) << "nothing reached the device";
  const std::vector<int16_t> samples = played->Samples16();
  // The position reads -1 once the last sound has played: nothing was cut off.
  EXPECT_EQ(samples.size(), expected.size());
  // Beyond equal length, the device must have played exactly what mpg123 decodes.
  const testsupport::Difference diff = testsupport::Compare(samples, expected);
  EXPECT_EQ(diff.maxAbs, 0) << "first mismatch at sample " << diff.firstMismatch;
}

TEST_F(PlaybackTest, NeverRestartedPlayerPlaysNothing) {
  const fs::path mp3 = ToneMp3(0.5);
  fs::remove(CapturePath());
  ASSERT_EQ(api().PlayInit(mp3.c_str()), 0);
  // Longer than the file takes on the fast device.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(api().GetPlayPosition(), 0);
  EXPECT_EQ(api().PlayDeInit(), 0);
  const auto played = testsupport::ReadWav(CapturePath());
  // Passes when no capture file exists at all or when it holds no sound.
  EXPECT_TRUE(!played.has_value() || played->data.empty()) << "sound before PlayRestart";
}

TEST_F(PlaybackTest, PauseHoldsThePositionAndRestartResumes) {
  const fs::path mp3 = ToneMp3(20.0);
  ASSERT_EQ(api().PlayInit(mp3.c_str()), 0);
  ASSERT_EQ(api().PlayRestart(), 0);
  // Pauses only once playback is clearly under way, at 10 % of the 20 s file.
  ASSERT_TRUE(WaitFor([&] { return api().GetPlayPosition() >= 10; }));
  ASSERT_EQ(api().PlayPause(), 0);
  // While paused the decoder only fills the output queue; then the position stands.
  int32_t held = api().GetPlayPosition();
  // Polls every 50 ms until two reads agree; held ends at the value the position settled on.
  ASSERT_TRUE(WaitFor([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int32_t now = api().GetPlayPosition();
    const bool still = now == held;
    held = now;
    return still;
  })) << "the position kept moving while paused";
  // At the device's speed this is well over a second of sound.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(api().GetPlayPosition(), held) << "paused playback moved on";
  // The queue filled after the pause may carry the position only a little past the 10 % waited
  // for, to less than 30 %.
  EXPECT_LT(held, 30);

  ASSERT_EQ(api().PlayRestart(), 0);
  // Resuming must move the position more than 5 points beyond where the pause held it.
  EXPECT_TRUE(WaitFor([&] { return api().GetPlayPosition() > held + 5; })) << "restart did not resume";
  EXPECT_EQ(api().PlayDeInit(), 0);
  // After release the position reads -1, as it does with no player.
  EXPECT_EQ(api().GetPlayPosition(), -1);
}

TEST_F(PlaybackTest, SetPlayPositionReadsBackAtOnceAndPlaysFromThere) {
  const fs::path mp3 = TwoHalvesMp3(4.0);
  // A seek before PlayRestart reads back at once, before any sound has played.
  const std::vector<int16_t> played = PlayAndRecord(mp3, [&] {
    EXPECT_EQ(api().SetPlayPosition(50), 0);
    EXPECT_EQ(api().GetPlayPosition(), 50);
  });
  ASSERT_FALSE(played.empty()) << "nothing reached the device";
  // Only the second half sounds: its tone, not the first one, and about half the length.
  const double first = ToneAmplitude(played, 2, 0, kRate, 440);
  const double second = ToneAmplitude(played, 2, 0, kRate, 1000);
  // The tones were written at amplitude 0.4, so above 0.3 means the second tone is there almost in
  // full, and below 0.02 means the first is absent.
  EXPECT_GT(second, 0.3) << "the second half is missing";
  EXPECT_LT(first, 0.02) << "the first half was played";
  // The second half is 2 s, 88200 frames; between 1.5 and 2.1 seconds of frames allows for the
  // seek landing near, not exactly at, 50 %.
  EXPECT_LT(played.size() / 2, static_cast<size_t>(kRate * 2.1));
  EXPECT_GT(played.size() / 2, static_cast<size_t>(kRate * 1.5));

  // While playing, the new position is there at once as well.
  ASSERT_EQ(api().PlayInit(mp3.c_str()), 0);
  ASSERT_EQ(api().PlayRestart(), 0);
  // Waits until playback has truly started, so the seek below lands on a running player.
  ASSERT_TRUE(WaitFor([&] { return api().GetPlayPosition() >= 5; }));
  EXPECT_EQ(api().SetPlayPosition(80), 0);
  const int32_t position = api().GetPlayPosition();
  EXPECT_GE(position, 80);
  // Up to 2 points of slack, since playback may move on between the seek and the read.
  EXPECT_LE(position, 82);
  // Out-of-range positions are held to the stream.
  EXPECT_EQ(api().SetPlayPosition(250), 0);
  // 250 may not read back as such; it must come out at 100 or below.
  EXPECT_LE(api().GetPlayPosition(), 100);
  EXPECT_EQ(api().PlayDeInit(), 0);
}

TEST_F(PlaybackTest, PlayDeInitDuringPlaybackAndWhilePausedReturns) {
  const fs::path mp3 = ToneMp3(30.0);
  // Covers release both of a player that is still playing and of one whose decoder is blocked on a
  // full output queue.
  for (const bool pauseFirst : {false, true}) {
    SCOPED_TRACE(pauseFirst ? "paused output" : "playing");
    ASSERT_EQ(api().PlayInit(mp3.c_str()), 0);
    ASSERT_EQ(api().PlayRestart(), 0);
    ASSERT_TRUE(WaitFor([&] { return api().GetPlayPosition() >= 1; }));
    if (pauseFirst) {
      ASSERT_EQ(api().PlayPause(), 0);
      // Let the decoder fill the queue and block on it.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Release must return, and return 0, even while the decoder is blocked on a full queue.
    EXPECT_EQ(api().PlayDeInit(), 0);
    EXPECT_EQ(api().GetPlayPosition(), -1);
  }
}

TEST_F(PlaybackTest, PcmWavFilesPlayAsTheyAre) {
  // One second of stereo at 22050 Hz: 22050 frames.
  const std::vector<int16_t> stereo = testsupport::StereoTones(300, 700, 22050, 22050, 0.5);
  const fs::path wav16 = dir_ / "stereo16.wav";
  testsupport::WritePcm16Wav(wav16, 22050, 2, stereo);
  std::vector<uint8_t> mono8(8000);
  // An unsigned 8-bit sawtooth from 96 to 159 (i % 64 runs 0..63, plus 128 - 32).
  for (size_t i = 0; i < mono8.size(); ++i) mono8[i] = static_cast<uint8_t>(128 + (i % 64) - 32);
  const fs::path wav8 = dir_ / "mono8.wav";
  testsupport::WritePcm8Wav(wav8, 8000, 1, mono8);
  std::vector<int16_t> mono8As16;
  // Expected 16-bit output for each 8-bit sample: 96 becomes (96 - 128) × 256 = -8192 and 159
  // becomes 7936.
  for (uint8_t v : mono8) mono8As16.push_back(static_cast<int16_t>((v - 128) * 256));

  struct Case {
    fs::path file;
    uint16_t channels;
    const std::vector<int16_t>* expected;
    int32_t durationMs;
  } cases[] = {{wav16, 2, &stereo, 1000}, {wav8, 1, &mono8As16, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    uint16_t channels = 0;
    const std::vector<int16_t> played = PlayAndRecord(c.file, [&] {
      // The duration is checked inside prepare, while the player is open.
      EXPECT_EQ(api().GetPlayDuration(), c.durationMs);
    }, &channels);
    ASSERT_FALSE(played.empty()) << "nothing reached the device";
    // The capture keeps the source's channel count: the mono file is not widened to stereo.
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(played.size(), c.expected->size());
    const testsupport::Difference diff = testsupport::Compare(played, *c.expected);
    EXPECT_EQ(diff.maxAbs, 0) << "first mismatch at sample " << diff.firstMismatch;
  }
}

TEST_F(PlaybackTest, DamagedFramesAreSkippedAndPlaybackGoesOn) {
  const fs::path mp3 = ToneMp3(3.0);
  const auto reference = testsupport::DecodeMp3WithMpg123(mp3);
  ASSERT_TRUE(reference.has_value());
  testsupport::Bytes bytes = testsupport::ReadFileBytes(mp3);
  // Overwrite a stretch in the middle, frame headers included, with noise.
  uint32_t state = 12345;
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(state >> 24);
  }
  const fs::path damaged = dir_ / "damaged.mp3";
  testsupport::WriteFileBytes(damaged, bytes);

  const std::vector<int16_t> played = PlayAndRecord(damaged);
  // More than 80 % of the reference must be played, so playback went on after the damage, but
  // never more than the reference.
  EXPECT_GT(played.size(), reference->size() * 8 / 10) << "playback stopped at the damage";
  EXPECT_LE(played.size(), reference->size());
  // The damage starts at the middle byte, so the first third of the decoded sound lies before it
  // and must match mpg123 exactly.
  const size_t head = reference->size() / 3;
  ASSERT_GE(played.size(), head);
  const testsupport::Difference diff = testsupport::Compare(
      std::vector<int16_t>(played.begin(), played.begin() + head),
      std::vector<int16_t>(reference->begin(), reference->begin() + head));
  EXPECT_EQ(diff.maxAbs, 0) << "the sound before the damage differs";
}

TEST_F(PlaybackTest, OpenFailuresReportToStandardError) {
  const fs::path garbage = dir_ / "garbage.mp3";
  testsupport::WriteFileBytes(garbage, testsupport::Bytes(4096, 0));
  const fs::path stereo24 = dir_ / "float.wav";  // a WAV that is not PCM and not MPEG
  testsupport::WavSpec spec;
  spec.formatTag = 3;
  spec.bitsPerSample = 32;
  testsupport::WriteWav(stereo24, spec, testsupport::Bytes(8000, 0));

  // A file that does not exist, 4096 zero bytes, and a WAV in a format the player does not play.
  for (const fs::path& file : {dir_ / "missing.mp3", garbage, stereo24}) {
    SCOPED_TRACE(file.string());
    const fs::path errFile = dir_ / "stderr.txt";
    // The flush before the redirect keeps earlier buffered output on the real standard error; the
    // flush after PlayInit puts the library's message into the file before the original descriptor
    // is restored.
    std::fflush(stderr);
    // The duplicate keeps the original standard error so it can be put back with dup2 after the
    // call.
    const int saved = dup(STDERR_FILENO);
    const int target = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(target, 0);
    dup2(target, STDERR_FILENO);
    close(target);
    const int32_t result = api().PlayInit(file.c_str());
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // All three kinds of failure are expected to return the same code, 1001, and to leave no
    // player behind.
    EXPECT_EQ(result, 1001);
    EXPECT_EQ(api().GetPlayPosition(), -1);
    const testsupport::Bytes err = testsupport::ReadFileBytes(errFile);
    const std::string text(err.begin(), err.end());
    // rfind from 0 only matches at the start, so the message must begin with this prefix.
    EXPECT_EQ(text.rfind("XAUDIO: error, source=", 0), 0u) << text;
    EXPECT_NE(text.find(", code="), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n') << text;
  }
}

TEST_F(PlaybackTest, CallsWithoutAPlayerDoNothing) {
  ASSERT_EQ(api().PlayDeInit(), 0);
  EXPECT_EQ(api().PlayDeInit(), 0) << "second release";
  EXPECT_EQ(api().GetPlayPosition(), -1);
  // Without a player, these calls return 6, while PlayDeInit returns 0 even on a second release.
  EXPECT_EQ(api().PlayRestart(), 6);
  EXPECT_EQ(api().PlayPause(), 6);
  EXPECT_EQ(api().SetPlayPosition(50), 6);
  // The refused seek must not leave a position behind: it still reads -1.
  EXPECT_EQ(api().GetPlayPosition(), -1) << "a seek without a player set a position";
}

}  // namespace
}  // namespace player_test

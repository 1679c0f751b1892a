/*
 * Tests the public Player and the fire-and-forget sound calls against a virtual audio device that
 * records what it plays into a WAV file, and compares that recording with what was written. Each
 * fixture test starts and ends with no recording; ForgetRecording separates the phases within one
 * test, and Recorded reads the recording back once the player is stopped. Files are made in a
 * temporary folder, some of them by lame, mpg123 or sox, and a test whose tool is missing is
 * skipped. A death test checks that a sound still playing at exit ends cleanly.
 */
#include "velmora/media.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/tools.h"
#include "testsupport/wav.h"

namespace {

namespace ts = testsupport;
using velmora::media::kModePlaying;
using velmora::media::kModeStopped;
using velmora::media::Player;
using velmora::media::Result;

// The virtual device records what it plays into this file and runs four times faster
// than real time. The audio layer reads these once, at its first use.
const std::filesystem::path& RecordingPath() {
  // The process id in the name keeps apart the recordings of test processes that run at the same
  // time.
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("velmora-media-played-" + std::to_string(getpid()) + ".wav");
  return path;
}
// Initialised at namespace scope, so the variables are set before any test body runs and therefore
// before the audio layer's first use.
const bool kEnvironmentSet = [] {
  setenv("VELMORA_AUDIO", "virtual", 1);
  setenv("VELMORA_AUDIO_OUT", RecordingPath().c_str(), 1);
  setenv("VELMORA_AUDIO_SPEED", "4", 1);
  return true;
}();

constexpr uint32_t kRate = 44100;
// The polling interval for every wait on Mode or position.
constexpr auto kPoll = std::chrono::milliseconds(10);
// Far beyond the time any of these files takes at four times real speed.
constexpr auto kPatience = std::chrono::seconds(30);

// Gives each test a temporary folder for its files and makes sure no recording carries over
// between tests.
class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asserting the flag makes each test depend on the environment being in place.
    ASSERT_TRUE(kEnvironmentSet);
    // Removes a recording left over from an earlier test, so that Recorded sees only this test's
    // sound.
    std::filesystem::remove(RecordingPath());
  }
  void TearDown() override { std::filesystem::remove(RecordingPath()); }

  // What the virtual device played since the last ForgetRecording (the player must be
  // stopped or closed, so that the recording is complete).
  std::vector<int16_t> Recorded() {
    // A missing or unreadable recording reads as no samples, which the past-the-end test relies
    // on.
    const auto wav = ts::ReadWav(RecordingPath());
    return wav ? wav->Samples16() : std::vector<int16_t>{};
  }
  void ForgetRecording() { std::filesystem::remove(RecordingPath()); }

  static bool WaitUntilStopped(const Player& player) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Returns false once the deadline passes, so a playback that never ends fails the test instead
    // of hanging it.
    while (player.Mode() != kModeStopped) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(kPoll);
    }
    return true;
  }

  ts::TempDir dir_;
};

std::vector<int16_t> TwoSecondSignal() {
  // Interleaved stereo for two seconds: 88200 frames, or 176400 samples. The noise is added sample
  // by sample, so it must be just as long.
  std::vector<int16_t> s = ts::StereoTones(440.0, 1250.0, kRate, 2 * kRate, 0.4);
  const std::vector<int16_t> noise = ts::Noise(3, 2, 2 * kRate, 0.05);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(s[i] + noise[i]);
  return s;
}

// Plays a whole WAV and checks the length, the reported position over time and the recorded sound
// against the file.
TEST_F(MediaTest, WavPlaysToTheEndAndTheDeviceHearsExactlyTheFile) {
  const std::vector<int16_t> samples = TwoSecondSignal();
  const auto path = dir_ / "two.wav";
  ts::WritePcm16Wav(path, kRate, 2, samples);

  Player player;
  EXPECT_EQ(player.Mode(), kModeStopped);
  ASSERT_EQ(player.Open(path.string()), Result::Ok);
  EXPECT_TRUE(player.IsOpen());
  EXPECT_EQ(player.FileName(), path.string());
  // 88200 frames at 44100 Hz convert to exactly 2000 ms.
  EXPECT_EQ(player.LengthMs(), 2000);
  EXPECT_EQ(player.PositionMs(), 0);
  ASSERT_EQ(player.Play(0), Result::Ok);

  std::vector<int64_t> positions;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Samples the position until the end is noticed, to check that it only ever moves forward.
  while (player.Mode() == kModePlaying && std::chrono::steady_clock::now() < deadline) {
    positions.push_back(player.PositionMs());
    std::this_thread::sleep_for(kPoll);
  }
  ASSERT_EQ(player.Mode(), kModeStopped) << "the end of the file was not noticed";
  // After the end, the position comes from the finished playback's end frame.
  EXPECT_EQ(player.PositionMs(), 2000) << "the position stays at the end";
  ASSERT_FALSE(positions.empty());
  for (size_t i = 1; i < positions.size(); ++i) {
    ASSERT_GE(positions[i], positions[i - 1]) << "the position went backwards";
  }
  EXPECT_GT(positions.back(), positions.front()) << "the position never advanced";
  player.Close();
  EXPECT_FALSE(player.IsOpen());
  // Close resets the length as well as the open flag.
  EXPECT_EQ(player.LengthMs(), 0);

  const std::vector<int16_t> heard = Recorded();
  // Equal length and zero difference show that no frame was dropped, repeated or changed.
  ASSERT_EQ(heard.size(), samples.size());
  const ts::Difference diff = ts::Compare(heard, samples);
  EXPECT_EQ(diff.maxAbs, 0) << "first difference at sample " << diff.firstMismatch;
}

// The start of `heard` within `samples`, searched around `near` frames; -1 if none.
int64_t FindStart(const std::vector<int16_t>& samples, const std::vector<int16_t>& heard,
                  int64_t near, int64_t radius) {
  // Compares the first 400 samples (200 stereo frames) of heard against each candidate frame in
  // the window; interleaving puts frame f at sample 2f.
  constexpr size_t kProbe = 400;
  if (heard.size() < kProbe) return -1;
  for (int64_t f = std::max<int64_t>(0, near - radius); f <= near + radius; ++f) {
    const size_t at = static_cast<size_t>(f) * 2;
    // Stops before a candidate would read past the end of samples.
    if (at + kProbe > samples.size()) break;
    if (std::equal(heard.begin(), heard.begin() + kProbe, samples.begin() + static_cast<std::ptrdiff_t>(at))) {
      return f;
    }
  }
  return -1;
}

// Checks play from a position, a stop in mid-play that freezes the position, and a resume that
// continues exactly from there.
TEST_F(MediaTest, PlayFromAPositionStopAndContinue) {
  const std::vector<int16_t> samples = TwoSecondSignal();
  const auto path = dir_ / "two.wav";
  ts::WritePcm16Wav(path, kRate, 2, samples);
  Player player;
  ASSERT_EQ(player.Open(path.string()), Result::Ok);

  // From 1000 ms: the device hears the second half, sample for sample.
  ASSERT_EQ(player.Play(1000), Result::Ok);
  ASSERT_TRUE(WaitUntilStopped(player));
  EXPECT_EQ(player.PositionMs(), 2000);
  player.Stop();
  std::vector<int16_t> heard = Recorded();
  // The second half starts at frame 44100, which is sample 88200 of the interleaved data.
  const std::vector<int16_t> secondHalf(samples.begin() + 2 * kRate, samples.end());
  ASSERT_EQ(heard.size(), secondHalf.size());
  EXPECT_EQ(ts::Compare(heard, secondHalf).maxAbs, 0);

  // Stopped midway, the position stays; Play() goes on from there.
  ForgetRecording();
  ASSERT_EQ(player.Play(200), Result::Ok);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Lets at least 700 ms sound before stopping, so the stop falls well inside the file.
  while (player.PositionMs() < 700 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPoll);
  }
  player.Stop();
  EXPECT_EQ(player.Mode(), kModeStopped);
  const int64_t stoppedAt = player.PositionMs();
  EXPECT_GE(stoppedAt, 700);
  EXPECT_LT(stoppedAt, 2000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The position must not move after Stop.
  EXPECT_EQ(player.PositionMs(), stoppedAt) << "the position moved while stopped";
  heard = Recorded();
  const int64_t heardFrames = static_cast<int64_t>(heard.size() / 2);
  // Stopping at 750 ms gives (750 − 200) × 44100 / 1000 = 24255 expected frames. The bounds allow
  // 441 frames (10 ms) fewer and 4410 frames (100 ms) more.
  const int64_t expectedFrames = (stoppedAt - 200) * kRate / 1000;
  // The device goes on for a moment between the last position and the stop.
  EXPECT_GE(heardFrames, expectedFrames - kRate / 100) << "heard less than the position says";
  EXPECT_LE(heardFrames, expectedFrames + kRate / 10) << "heard far more than the position says";

  ForgetRecording();
  // Play with no argument resumes from the stopped position.
  ASSERT_EQ(player.Play(), Result::Ok);
  ASSERT_TRUE(WaitUntilStopped(player));
  player.Stop();
  heard = Recorded();
  // Rounding to whole milliseconds alone can shift the frame by up to 44, so the search covers 441
  // frames either side of the stop frame.
  const int64_t resumedAt = FindStart(samples, heard, stoppedAt * kRate / 1000, kRate / 100);
  ASSERT_GE(resumedAt, 0) << "the continuation is not the file from " << stoppedAt << " ms";
  const std::vector<int16_t> rest(samples.begin() + resumedAt * 2, samples.end());
  // From the frame it resumed on, the play must run exactly to the file's end.
  ASSERT_EQ(heard.size(), rest.size());
  EXPECT_EQ(ts::Compare(heard, rest).maxAbs, 0);
}

// Starting far past the end must finish at once with the position on the end and nothing recorded;
// Stop and Close must be harmless when repeated.
TEST_F(MediaTest, PlayPastTheEndStopsAtOnceAndNothingIsHeard) {
  const auto path = dir_ / "short.wav";
  // Mono, 22050 frames: half a second.
  ts::WritePcm16Wav(path, kRate, 1, ts::Tone(440, kRate, 1, kRate / 2));
  Player player;
  player.Stop();  // harmless before anything is open
  ASSERT_EQ(player.Open(path.string()), Result::Ok);
  EXPECT_EQ(player.LengthMs(), 500);
  // 5000 ms is clamped to the 500 ms length, so no frame is queued.
  ASSERT_EQ(player.Play(5000), Result::Ok);
  ASSERT_TRUE(WaitUntilStopped(player));
  EXPECT_EQ(player.PositionMs(), 500);
  player.Close();
  // A second Close on a closed player must do no harm.
  player.Close();
  EXPECT_TRUE(Recorded().empty());
}

// Checks that a VBR MP3, with and without a leading ID3v2 tag, reports its exact length, ends
// where that length says and sounds like mpg123's decode.
TEST_F(MediaTest, VbrMp3HasItsExactLengthAndPlaysItsDecodedSound) {
  if (!ts::HaveTool("lame") || !ts::HaveTool("mpg123")) GTEST_SKIP() << "lame/mpg123 missing";
  const std::vector<int16_t> samples = TwoSecondSignal();
  ts::WritePcm16Wav(dir_ / "two.wav", kRate, 2, samples);
  const auto mp3 = dir_ / "two.mp3";
  const ts::ToolResult made = ts::RunTool(
      {"lame", "--quiet", "-V", "2", (dir_ / "two.wav").string(), mp3.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // An ID3v2 tag in front must not disturb length or sound.
  const ts::Bytes body = ts::ReadFileBytes(mp3);
  constexpr size_t kTagBytes = 30;  // a 10-byte ID3v2 header and 20 bytes of padding
  ts::Bytes tagged(kTagBytes + body.size(), 0);
  // The last byte is the syncsafe size 0x14, that is 20, which matches the padding after the
  // header.
  const char header[] = "ID3\x03\0\0\0\0\0\x14";
  std::copy(header, header + 10, tagged.begin());
  std::copy(body.begin(), body.end(), tagged.begin() + kTagBytes);
  const auto taggedPath = dir_ / "tagged.mp3";
  ts::WriteFileBytes(taggedPath, tagged);

  int rate = 0, channels = 0;
  // mpg123's decode of the untagged file is the reference for both files.
  const auto reference = ts::DecodeMp3WithMpg123(mp3.string(), &rate, &channels);
  ASSERT_TRUE(reference);
  ASSERT_EQ(rate, static_cast<int>(kRate));
  ASSERT_EQ(channels, 2);

  for (const auto& file : {mp3, taggedPath}) {
    ForgetRecording();
    Player player;
    ASSERT_EQ(player.Open(file.string()), Result::Ok) << file;
    // 30 ms is about 1323 frames either side of two seconds.
    EXPECT_NEAR(static_cast<double>(player.LengthMs()), 2000.0, 30.0) << file;
    ASSERT_EQ(player.Play(0), Result::Ok);
    ASSERT_TRUE(WaitUntilStopped(player));
    EXPECT_NEAR(static_cast<double>(player.PositionMs()), static_cast<double>(player.LengthMs()), 1.0)
        << file << ": the end is not where the length says";
    player.Close();
    const std::vector<int16_t> heard = Recorded();
    // mpg123 keeps the encoder delay that the player skips: line the two up first.
    ASSERT_GT(heard.size(), 4000u);
    int64_t bestOffset = -1;
    double bestSnr = -1e9;
    // Probes 1000 frames of what was heard, starting at frame 1000.
    const std::vector<int16_t> probe(heard.begin() + 2000, heard.begin() + 4000);
    // Tries each shift into the reference up to 3000 frames and keeps the one with the highest
    // negated decibel value of the rms difference; adding 1e-9 keeps the logarithm finite on an
    // exact match.
    for (int64_t offset = 0; offset <= 3000; ++offset) {
      const auto from = reference->begin() + offset * 2 + 2000;
      const std::vector<int16_t> shifted(from, from + 2000);
      const ts::Difference d = ts::Compare(probe, shifted);
      const double snr = -ts::ToDecibels(d.rms + 1e-9);
      if (snr > bestSnr) { bestSnr = snr; bestOffset = offset; }
    }
    ASSERT_GE(bestOffset, 0);
    const std::vector<int16_t> aligned(reference->begin() + bestOffset * 2, reference->end());
    const ts::Difference diff = ts::Compare(heard, aligned);
    // Allows at most 4 steps of difference in any 16-bit sample.
    EXPECT_LE(diff.maxAbs, 4) << file << ": differs from mpg123's decode at offset " << bestOffset;
    // The heard length must be within 3%, or 1323 frames, of two seconds.
    EXPECT_NEAR(static_cast<double>(heard.size()) / 2, 2.0 * kRate, kRate * 0.03) << file;

    // From 1000 ms: the sound starts at the reference's second 1 (the decoder runs in
    // from a little earlier, so the first frames are already right).
    ForgetRecording();
    ASSERT_EQ(player.Open(file.string()), Result::Ok);
    ASSERT_EQ(player.Play(1000), Result::Ok);
    ASSERT_TRUE(WaitUntilStopped(player));
    player.Close();
    const std::vector<int16_t> fromSecond = Recorded();
    ASSERT_GT(fromSecond.size(), 4000u);
    const std::vector<int16_t> start(fromSecond.begin(), fromSecond.begin() + 2000);
    int64_t found = -1;
    double foundSnr = -1e9;
    // One second into the aligned reference.
    const int64_t expected = bestOffset + kRate;
    // Searches 2205 frames (50 ms) either side for the best match with the first 1000 heard
    // frames.
    for (int64_t at = expected - kRate / 20; at <= expected + kRate / 20; ++at) {
      const auto from = reference->begin() + at * 2;
      const ts::Difference d = ts::Compare(start, std::vector<int16_t>(from, from + 2000));
      const double snr = -ts::ToDecibels(d.rms + 1e-9);
      if (snr > foundSnr) { foundSnr = snr; found = at; }
    }
    EXPECT_GT(foundSnr, 40.0) << file << ": the sound from 1000 ms is not the file's";
    // 0.5% of the rate is about 220 frames either side of the expected start.
    EXPECT_NEAR(static_cast<double>(found - expected), 0.0, kRate * 0.005)
        << file << ": play from 1000 ms started " << (found - expected) << " frames off";
  }
}

// Converts a 16-bit tone into several WAV encodings with sox and checks that each one opens, keeps
// its rate and channels, plays to its end and sounds at the written level.
TEST_F(MediaTest, WavFilesOfEveryFormatPlayWhole) {
  if (!ts::HaveTool("sox")) GTEST_SKIP() << "sox missing";
  struct Case {
    const char* name;
    uint32_t rate;
    uint16_t channels;
    std::vector<std::string> encoding;
  };
  const Case cases[] = {
      {"u8", 22050, 1, {"-e", "unsigned-integer", "-b", "8"}},
      {"s24", 48000, 2, {"-e", "signed-integer", "-b", "24"}},
      {"float", 32000, 2, {"-e", "floating-point", "-b", "32"}},
      {"alaw", 8000, 1, {"-e", "a-law"}},
      {"ima", 44100, 2, {"-e", "ima-adpcm"}},
      {"msadpcm", 11025, 1, {"-e", "ms-adpcm"}},
      {"gsm", 8000, 1, {"-e", "gsm-full-rate"}},
  };
  for (const Case& c : cases) {
    // 22050 Hz gives 16537 frames and 8000 Hz gives 6000.
    const size_t frames = c.rate * 3 / 4;  // 750 ms
    const auto ref = dir_ / (std::string(c.name) + "-ref.wav");
    const auto file = dir_ / (std::string(c.name) + ".wav");
    ts::WritePcm16Wav(ref, c.rate, c.channels, ts::Tone(500, c.rate, c.channels, frames, 0.5));
    // sox re-encodes the 16-bit reference into the case's encoding, with dither turned off by -D.
    std::vector<std::string> argv = {"sox", "-D", ref.string()};
    argv.insert(argv.end(), c.encoding.begin(), c.encoding.end());
    argv.push_back(file.string());
    const ts::ToolResult made = ts::RunTool(argv);
    ASSERT_EQ(made.exitCode, 0) << c.name << ": " << made.err;

    ForgetRecording();
    Player player;
    ASSERT_EQ(player.Open(file.string()), Result::Ok) << c.name;
    // ADPCM and GSM fill their last block: up to one block (at most 1017 frames) longer.
    const double lengthMs = 750.0;
    EXPECT_GE(player.LengthMs(), lengthMs - 1) << c.name;
    // At 8000 Hz the upper bound is 750 + 127.1 ms.
    EXPECT_LE(player.LengthMs(), lengthMs + 1017 * 1000.0 / c.rate) << c.name;
    ASSERT_EQ(player.Play(0), Result::Ok) << c.name;
    ASSERT_TRUE(WaitUntilStopped(player)) << c.name;
    EXPECT_NEAR(static_cast<double>(player.PositionMs()), static_cast<double>(player.LengthMs()), 1.0)
        << c.name;
    player.Close();
    const std::vector<int16_t> heard = Recorded();
    // Read once more to check the recording's rate and channel count against the file's.
    const auto wav = ts::ReadWav(RecordingPath());
    ASSERT_TRUE(wav) << c.name;
    EXPECT_EQ(wav->sampleRate, c.rate) << c.name;
    EXPECT_EQ(wav->channels, c.channels) << c.name;
    // Every written frame must have sounded; extra frames from a filled last block are allowed.
    ASSERT_GE(heard.size() / c.channels, frames) << c.name;
    // The measured tone amplitude, relative to the written 0.5, must be within 1 dB.
    EXPECT_NEAR(ts::ToDecibels(ts::ToneAmplitude(heard, c.channels, 0, c.rate, 500) / 0.5), 0.0, 1.0)
        << c.name << ": the tone's level";
  }
}

// Each kind of unusable file must fail to open with the expected result and leave the player
// closed, stopped and with no length.
TEST_F(MediaTest, BadFilesFailCleanly) {
  const auto text = dir_ / "notes.wav";
  // 300 bytes of text under a .wav name.
  ts::WriteFileBytes(text, ts::Bytes(300, 'x'));
  const auto empty = dir_ / "empty.wav";
  ts::WriteFileBytes(empty, {});
  ts::WavSpec nonsense;
  nonsense.formatTag = 0x7A7A;
  const auto nonsensePath = dir_ / "nonsense.wav";
  // A well-formed header with a format tag that no decoder handles.
  ts::WriteWav(nonsensePath, nonsense, ts::Bytes(8000, 0x11));
  const ts::Bytes whole = ts::BuildWav({}, ts::ToBytes(ts::Tone(440, kRate, 2, 1000)));
  const auto cutHeader = dir_ / "cut-header.wav";
  // Only the first 30 bytes of a valid WAV, so the header is cut off partway.
  ts::WriteFileBytes(cutHeader, ts::Bytes(whole.begin(), whole.begin() + 30));
  // A directory with a .wav name must be refused as not a regular file.
  std::filesystem::create_directory(dir_ / "folder.wav");

  struct Case { const char* what; std::filesystem::path path; Result expected; };
  const Case cases[] = {
      {"missing file", dir_ / "missing.wav", Result::NotFound},
      {"directory", dir_ / "folder.wav", Result::NotFound},
      {"zero bytes", empty, Result::NotSupported},
      {"text", text, Result::NotSupported},
      {"nonsense format tag", nonsensePath, Result::NotSupported},
      {"header cut short", cutHeader, Result::NotSupported},
  };
  for (const Case& c : cases) {
    Player player;
    EXPECT_EQ(player.Open(c.path.string()), c.expected) << c.what;
    EXPECT_FALSE(player.IsOpen()) << c.what;
    // After a failed open, Play must report NotOpen instead of playing.
    EXPECT_EQ(player.Play(0), Result::NotOpen) << c.what;
    EXPECT_EQ(player.Mode(), kModeStopped) << c.what;
    EXPECT_EQ(player.LengthMs(), 0) << c.what;
  }
}

// Files shorter than their headers or frames claim must still play what they hold and reach their
// end.
TEST_F(MediaTest, TruncatedFilesPlayWhatTheyHold) {
  // A WAV whose data stops halfway through what its header promises, and an MP3 cut in
  // the middle of a frame: both play to their real end and stop.
  const std::vector<int16_t> samples = TwoSecondSignal();
  ts::Bytes wav = ts::BuildWav({}, ts::ToBytes(samples));
  wav.resize(wav.size() / 2 + 1);  // also leaves half a frame at the end
  const auto cutWav = dir_ / "cut.wav";
  ts::WriteFileBytes(cutWav, wav);
  std::vector<std::filesystem::path> files = {cutWav};
  if (ts::HaveTool("lame")) {
    ts::WritePcm16Wav(dir_ / "two.wav", kRate, 2, samples);
    const ts::ToolResult made = ts::RunTool(
        {"lame", "--quiet", "-b", "128", (dir_ / "two.wav").string(), (dir_ / "two.mp3").string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ts::Bytes mp3 = ts::ReadFileBytes(dir_ / "two.mp3");
    mp3.resize(mp3.size() / 2 + 77);
    ts::WriteFileBytes(dir_ / "cut.mp3", mp3);
    files.push_back(dir_ / "cut.mp3");
  }
  for (const auto& file : files) {
    ForgetRecording();
    Player player;
    ASSERT_EQ(player.Open(file.string()), Result::Ok) << file;
    ASSERT_EQ(player.Play(0), Result::Ok) << file;
    ASSERT_TRUE(WaitUntilStopped(player)) << file << ": never reached its end";
    player.Close();
    const size_t heardFrames = Recorded().size() / 2;
    // Both hold about one second of the two, and the tolerance is 5% (2205 frames).
    EXPECT_NEAR(static_cast<double>(heardFrames), kRate * 1.0, kRate * 0.05) << file;
  }
}

// A fire-and-forget sound must play whole on its own and report when it has ended.
TEST_F(MediaTest, AsyncSoundPlaysOnItsOwn) {
  const std::vector<int16_t> samples = ts::Tone(880, kRate, 2, kRate / 2, 0.3);
  const auto path = dir_ / "start.wav";
  ts::WritePcm16Wav(path, kRate, 2, samples);
  EXPECT_TRUE(velmora::media::PlaybackAvailable());
  // A missing file makes PlayAsync return false.
  EXPECT_FALSE(velmora::media::PlayAsync((dir_ / "missing.wav").string()));
  ASSERT_TRUE(velmora::media::PlayAsync(path.string()));
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (velmora::media::AsyncPlaying() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPoll);
  }
  EXPECT_FALSE(velmora::media::AsyncPlaying());
  velmora::media::StopAsync();
  const std::vector<int16_t> heard = Recorded();
  ASSERT_EQ(heard.size(), samples.size());
  EXPECT_EQ(ts::Compare(heard, samples).maxAbs, 0);
}

// A second fire-and-forget sound must cut off the first and then play whole.
TEST_F(MediaTest, AsyncSoundIsReplacedByTheNextOne) {
  const auto longPath = dir_ / "long.wav";
  // 20 seconds long.
  ts::WritePcm16Wav(longPath, kRate, 2, ts::Tone(300, kRate, 2, 20 * kRate, 0.3));
  const auto shortPath = dir_ / "short.wav";
  const std::vector<int16_t> shortSound = ts::Tone(900, kRate, 2, kRate / 4, 0.3);
  ts::WritePcm16Wav(shortPath, kRate, 2, shortSound);
  ASSERT_TRUE(velmora::media::PlayAsync(longPath.string()));
  // Replaces the long sound while it is still playing.
  ASSERT_TRUE(velmora::media::PlayAsync(shortPath.string()));
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (velmora::media::AsyncPlaying() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPoll);
  }
  velmora::media::StopAsync();
  const std::vector<int16_t> heard = Recorded();
  // Whatever of the long sound was heard, the short one follows it whole and the long
  // one (20 s) was cut off.
  ASSERT_GE(heard.size(), shortSound.size());
  // 10 × 44100 samples are 5 s of stereo, far less than the 20 s long tone.
  EXPECT_LT(heard.size(), 10 * kRate);
  // The last samples heard must be exactly the short sound.
  const std::vector<int16_t> tail(heard.end() - static_cast<std::ptrdiff_t>(shortSound.size()), heard.end());
  EXPECT_EQ(ts::Compare(tail, shortSound).maxAbs, 0);
}

}  // namespace

namespace {

// Exiting the process while a fire-and-forget sound plays must end the child with code 0.
TEST(AsyncSoundDeathTest, ProcessExitsCleanlyWhileASoundPlays) {
  // The sound still playing at exit is stopped by the layer's own clean-up; the child
  // process must end normally (ASan reports use-after-free or leaks as a failure exit).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child creates this folder itself when it re-runs the test.
  ts::TempDir dir;
  const auto path = dir / "long.wav";
  ts::WritePcm16Wav(path, kRate, 2, ts::Tone(300, kRate, 2, 10 * kRate, 0.3));
  // Exit code 3 means PlayAsync failed, 4 means the sound had already stopped after 50 ms, and 0
  // means it was still playing; only 0 passes.
  EXPECT_EXIT(
      {
        setenv("VELMORA_AUDIO_OUT", "", 1);  // nothing to record in the child
        int code = 3;
        if (velmora::media::PlayAsync(path.string())) {
          // At four times speed the 10 s tone lasts 2.5 s, so it is still playing after 50 ms.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          code = velmora::media::AsyncPlaying() ? 0 : 4;
        }
        // The child ran this test from its start and made a scratch folder of its own;
        // std::exit skips the destructors of the test's locals, so it goes here. The open
        // file plays on until the exit stops it.
        std::error_code ignored;
        std::filesystem::remove_all(dir.path(), ignored);
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

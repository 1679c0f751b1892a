// The conversion and the player side by side, repeated start/stop rounds, and callers on
// several threads at once (run under ThreadSanitizer too).
#include <atomic>

#include <testsupport/signals.h>

#include "player_library.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;

// Every MP3 made by these tests is encoded at this rate.
constexpr uint32_t kRate = 44100;

class ConcurrencyTest : public LibraryTest {
 protected:
  // Encodes a tone of `hz` lasting `seconds` as a two-channel MP3. EXPECT rather than ASSERT means
  // the path is returned even when encoding failed, and the caller's own checks then fail on it.
  fs::path ToneMp3(const std::string& name, double hz, double seconds) {
    const fs::path mp3 = dir_ / name;
    EXPECT_TRUE(EncodeMp3(mp3, kRate, 2, testsupport::Tone(hz, kRate, 2, static_cast<size_t>(kRate * seconds), 0.4)));
    return mp3;
  }
};

TEST_F(ConcurrencyTest, ConversionAndPlayerRunAtTheSameTime) {
  const fs::path toConvert = ToneMp3("convert.mp3", 440, 3.0);
  const fs::path toPlay = ToneMp3("play.mp3", 880, 2.0);
  const auto convertReference = testsupport::DecodeMp3WithMpg123(toConvert);
  const auto playReference = testsupport::DecodeMp3WithMpg123(toPlay);
  ASSERT_TRUE(convertReference && playReference);

  const fs::path out = dir_ / "converted.wav";
  // The capture file is removed first so that what is read back afterwards comes only from this
  // test's playback.
  fs::remove(CapturePath());
  // Playback is initialised and started before the conversion starts, so both run at once.
  ASSERT_EQ(api().PlayInit(toPlay.c_str()), 0);
  ASSERT_EQ(api().PlayRestart(), 0);
  ASSERT_EQ(api().Mp32WAVStart(toConvert.c_str(), ("wav:" + out.string()).c_str()), 0);
  // The conversion is done when the status reads -1024 and the playback is done when the position
  // reads -1; only then is the player released.
  ASSERT_TRUE(WaitFor([&] { return api().Mp32WAVGetEncodeStatus() == -1024; }));
  ASSERT_TRUE(WaitFor([&] { return api().GetPlayPosition() == -1; }));
  ASSERT_EQ(api().PlayDeInit(), 0);

  const auto converted = testsupport::ReadWav(out);
  ASSERT_TRUE(converted.has_value());
  const std::vector<int16_t> convertedSamples = converted->Samples16();
  // Both outputs must match mpg123's decode in length and in every sample (largest difference 0),
  // so running side by side changed neither.
  EXPECT_EQ(convertedSamples.size(), convertReference->size());
  EXPECT_EQ(testsupport::Compare(convertedSamples, {convertReference->begin(), convertReference->end()}).maxAbs, 0);
  const auto played = testsupport::ReadWav(CapturePath());
  ASSERT_TRUE(played.has_value());
  const std::vector<int16_t> playedSamples = played->Samples16();
  EXPECT_EQ(playedSamples.size(), playReference->size());
  EXPECT_EQ(testsupport::Compare(playedSamples, {playReference->begin(), playReference->end()}).maxAbs, 0);
}

TEST_F(ConcurrencyTest, TwoHundredStartStopRounds) {
  const fs::path mp3 = ToneMp3("tone.mp3", 440, 5.0);
  const fs::path out = dir_ / "out.wav";
  const std::string destination = "wav:" + out.string();
  // SCOPED_TRACE adds the round number to every failure inside the loop.
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(api().Mp32WAVStart(mp3.c_str(), destination.c_str()), 0);
    ASSERT_EQ(api().PlayInit(mp3.c_str()), 0);
    // Vary where the stop lands: before playing, while playing, after a seek, paused.
    switch (round % 4) {
      case 0: break;
      case 1: api().PlayRestart(); break;
      case 2: api().SetPlayPosition(round % 100); api().PlayRestart(); break;
      case 3: api().PlayRestart(); api().PlayPause(); break;
    }
    // Every third round yields once more before stopping, which shifts the timing of the stop
    // against the conversion thread.
    if (round % 3 == 0) std::this_thread::yield();
    // Mp32WAVStop must return 0, and right afterwards the status must already read -1024, so the
    // stop leaves no conversion running.
    ASSERT_EQ(api().Mp32WAVStop(), 0);
    EXPECT_EQ(api().Mp32WAVGetEncodeStatus(), -1024);
    ASSERT_EQ(api().PlayDeInit(), 0);
    EXPECT_EQ(api().GetPlayPosition(), -1);
    // A conversion stopped before its end leaves no file; one that ended first left a
    // complete one. Never a temporary, never a torn file.
    if (fs::exists(out)) {
      const auto wav = testsupport::ReadWav(out);
      ASSERT_TRUE(wav.has_value()) << "a conversion left a broken WAV file";
      // A WAV that is present must be complete: the data size in its header equals the bytes
      // actually there.
      ASSERT_EQ(wav->dataDeclaredSize, wav->data.size());
    }
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      // rfind with position 0 checks whether a name begins with ".out.wav", the prefix the test
      // treats as a conversion temporary.
      ASSERT_NE(entry.path().filename().string().rfind(".out.wav", 0), 0u) << "temporary left";
    }
  }
}

TEST_F(ConcurrencyTest, CallersOnSeveralThreadsWhilePlayersComeAndGo) {
  const fs::path mp3 = ToneMp3("tone.mp3", 440, 1.0);
  std::atomic<bool> done{false};
  std::vector<std::thread> callers;
  // The first caller only reads; the position must stay within -1 to 100 while players are created
  // and destroyed under it.
  callers.emplace_back([&] {
    while (!done) {
      const int32_t position = api().GetPlayPosition();
      EXPECT_GE(position, -1);
      EXPECT_LE(position, 100);
      api().GetPlayDuration();
      api().Mp32WAVGetEncodeStatus();
    }
  });
  // The second caller only writes: balance cycles 0 to 100 (i % 101), level 51 to 100 (100 - i %
  // 50), and the equalizer alternates between the band set and nullptr. GetEQUInfo reads back into
  // the same bands.
  callers.emplace_back([&] {
    EqualizerBands bands{};
    bands.left[3] = 20;
    for (int i = 0; !done; ++i) {
      api().SetBalance(i % 101);
      api().GetBalance();
      api().SetPCMLevel(100 - i % 50);
      api().GetPCMLevel();
      api().SetEQUInfo(i % 2 ? &bands : nullptr);
      api().GetEQUInfo(&bands);
      api().SetPlayPosition(i % 100);
    }
  });
  // The main thread creates and destroys 40 players. On odd rounds it waits up to 200 ms for the
  // position to move, so some players are mid-playback when released.
  for (int round = 0; round < 40; ++round) {
    ASSERT_EQ(api().PlayInit(mp3.c_str()), 0);
    api().PlayRestart();
    if (round % 2) WaitFor([&] { return api().GetPlayPosition() != 0; }, std::chrono::milliseconds(200));
    api().PlayDeInit();
  }
  // Both callers are stopped and joined before the final re-init, so none of their calls can land
  // on the player set up for later tests.
  done = true;
  for (std::thread& caller : callers) caller.join();
  // Leave the card as the other tests expect it.
  ASSERT_EQ(api().PlayInit(mp3.c_str()), 0);
  api().SetBalance(50);
  api().SetPCMLevel(100);
}

}  // namespace
}  // namespace player_test

// Output levels, balance and equaliser of the player, read back and heard on the device.
#include <cstring>

#include <testsupport/signals.h>

#include "player_library.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;
using testsupport::Rms;
using testsupport::ToneAmplitude;

constexpr uint32_t kRate = 44100;

class LevelsTest : public LibraryTest {
 protected:
  // Runs the base SetUp first, so a missing export stops the test before lame is called; each test
  // then has half a second (kRate / 2 frames) of a 1000 Hz stereo tone at amplitude 0.5 in its own
  // temporary directory.
  void SetUp() override {
    LibraryTest::SetUp();
    tone_ = dir_ / "tone.mp3";
    ASSERT_TRUE(EncodeMp3(tone_, kRate, 2, testsupport::Tone(1000, kRate, 2, kRate / 2, 0.5)));
  }
  // Levels stay in the card between players: every test starts from full, centred volume.
  void TearDown() override {
    // Levels only reach the card while a player exists, so a player is opened just to reset them;
    // if PlayInit fails, the reset is skipped. The base TearDown afterwards releases this player.
    if (api().PlayInit(tone_.c_str()) == 0) {
      api().SetBalance(50);
      api().SetPCMLevel(100);
      api().SetMasterLevel(100);
    }
    LibraryTest::TearDown();
  }
  fs::path tone_;
};

TEST_F(LevelsTest, GettersReadBackWhatTheSettersGaveThePlayer) {
  // The getters report the card only once a player exists; a fresh player on a centred card must
  // read balance 50.
  ASSERT_EQ(api().PlayInit(tone_.c_str()), 0);
  EXPECT_EQ(api().GetBalance(), 50) << "a new player on a centred card";
  // Levels pass through 16-bit volumes and are truncated on the way back: 50 % is
  // 32767 of 65535, which reads as 49.
  struct Case {
    int32_t set;
    int32_t expected;
  } levelCases[] = {{100, 100}, {0, 0}, {20, 20}, {40, 40}, {50, 49}, {99, 98}, {150, 100}, {-7, 0}};
  for (const Case& c : levelCases) {
    EXPECT_EQ(api().SetPCMLevel(c.set), 0);
    EXPECT_EQ(api().GetPCMLevel(), c.expected) << "PCM level " << c.set;
    EXPECT_EQ(api().SetMasterLevel(c.set), 0);
    EXPECT_EQ(api().GetMasterLevel(), c.expected) << "master level " << c.set;
  }
  // The case loop ends on -7, which leaves the PCM level at 0, so full level is restored before
  // every balance from 0 to 100 is checked for exact readback.
  EXPECT_EQ(api().SetPCMLevel(100), 0);
  for (int32_t balance = 0; balance <= 100; ++balance) {
    EXPECT_EQ(api().SetBalance(balance), 0);
    EXPECT_EQ(api().GetBalance(), balance) << "balance " << balance;
  }
  EXPECT_EQ(api().SetBalance(50), 0);
  EXPECT_EQ(api().SetPCMLevel(100), 0);
  EXPECT_EQ(api().GetBalance(), 50);
  EXPECT_EQ(api().GetPCMLevel(), 100);
  // A balance above 100 is clamped like the levels: 130 reads 100.
  EXPECT_EQ(api().SetBalance(130), 0);
  EXPECT_EQ(api().GetBalance(), 100);
}

TEST_F(LevelsTest, WithoutAPlayerLevelsAreOnlyStored) {
  // Makes sure no player exists, so the setters below only store their values and the getters
  // return exactly those, untruncated.
  ASSERT_EQ(api().PlayDeInit(), 0);
  EXPECT_EQ(api().SetPCMLevel(37), 0);
  EXPECT_EQ(api().GetPCMLevel(), 37);
  EXPECT_EQ(api().SetBalance(12), 0);
  EXPECT_EQ(api().GetBalance(), 12);
  EXPECT_EQ(api().SetMasterLevel(64), 0);
  EXPECT_EQ(api().GetMasterLevel(), 64);
  // A new player reads the card again: nothing of the stored values reached it.
  ASSERT_EQ(api().PlayInit(tone_.c_str()), 0);
  EXPECT_EQ(api().GetBalance(), 50);
  EXPECT_EQ(api().GetPCMLevel(), 100);
  EXPECT_EQ(api().GetMasterLevel(), 100);
}

TEST_F(LevelsTest, BalanceAndPcmLevelShapeThePlayedChannels) {
  const std::vector<int16_t> reference = PlayAndRecord(tone_);
  ASSERT_FALSE(reference.empty());
  const double full = Rms(reference, 2, 0);
  // A near-silent reference would make the ratios below meaningless, so the untouched left channel
  // must carry real sound.
  ASSERT_GT(full, 0.2);
  // Expected channel levels relative to the untouched output.
  struct Case {
    // Balance below 50 scales the right side by balance / 50, above 50 the left side by (100 -
    // balance) / 50, and the PCM level multiplies both sides: {25, 40} gives left 0.4 and right
    // 0.4 × 0.5 = 0.2.
    int32_t balance;
    int32_t pcmLevel;
    double left;
    double right;
  } cases[] = {
      {50, 100, 1.0, 1.0}, {25, 100, 1.0, 0.5}, {75, 100, 0.5, 1.0},
      {0, 100, 1.0, 0.0},  {100, 100, 0.0, 1.0}, {50, 50, 0.5, 0.5},
      {25, 40, 0.4, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("balance " + std::to_string(c.balance) + ", level " + std::to_string(c.pcmLevel));
    // The settings run inside prepare, after PlayInit and before PlayRestart, so the whole
    // recording is made with them.
    const std::vector<int16_t> played = PlayAndRecord(tone_, [&] {
      EXPECT_EQ(api().SetBalance(c.balance), 0);
      EXPECT_EQ(api().SetPCMLevel(c.pcmLevel), 0);
    });
    ASSERT_FALSE(played.empty());
    EXPECT_NEAR(Rms(played, 2, 0) / full, c.left, 0.01) << "left";
    EXPECT_NEAR(Rms(played, 2, 1) / full, c.right, 0.01) << "right";
    // Back to full, centred volume for the next case.
    ASSERT_EQ(api().PlayInit(tone_.c_str()), 0);
    api().SetBalance(50);
    api().SetPCMLevel(100);
    // Without this reset the next SetBalance would start from the previous case's channel levels,
    // as BalanceRedistributesAroundTheLouderChannel shows.
    api().PlayDeInit();
  }
}

TEST_F(LevelsTest, BalanceRedistributesAroundTheLouderChannel) {
  const std::vector<int16_t> reference = PlayAndRecord(tone_);
  // From full volume on both sides, 25 halves the right side; 75 then keeps the louder
  // (left) level for the right side and halves the left.
  const std::vector<int16_t> played = PlayAndRecord(tone_, [&] {
    EXPECT_EQ(api().SetPCMLevel(100), 0);
    EXPECT_EQ(api().SetBalance(25), 0);
    EXPECT_EQ(api().SetBalance(75), 0);
    EXPECT_EQ(api().GetPCMLevel(), 100);
    EXPECT_EQ(api().GetBalance(), 75);
  });
  ASSERT_FALSE(played.empty());
  ASSERT_FALSE(reference.empty());
  // Each channel is compared with the same channel of the reference: left ends at 0.5 and right
  // stays at 1.0.
  EXPECT_NEAR(Rms(played, 2, 0) / Rms(reference, 2, 0), 0.5, 0.01);
  EXPECT_NEAR(Rms(played, 2, 1) / Rms(reference, 2, 1), 1.0, 0.01);
}

TEST_F(LevelsTest, EqualiserRecordIsKeptPerPlayer) {
  EqualizerBands bands;
  // The 0x55 fill shows any byte GetEQUInfo writes while no player exists.
  std::memset(&bands, 0x55, sizeof bands);
  EXPECT_EQ(api().GetEQUInfo(&bands), 0);
  EqualizerBands untouched;
  std::memset(&untouched, 0x55, sizeof untouched);
  EXPECT_EQ(std::memcmp(&bands, &untouched, sizeof bands), 0) << "GetEQUInfo without a player wrote";
  EqualizerBands record;
  for (int i = 0; i < MP3CODEC_EQUALIZER_BANDS; ++i) {
    // Left starts at -128 and right at 127, so both ends of int8_t are used and each band differs
    // from its neighbours.
    record.left[i] = static_cast<int8_t>(i * 8 - 128);
    record.right[i] = static_cast<int8_t>(127 - i * 3);
  }
  EXPECT_EQ(api().SetEQUInfo(&record), 0) << "without a player";

  const EqualizerBands zeros{};
  ASSERT_EQ(api().PlayInit(tone_.c_str()), 0);
  EXPECT_EQ(api().GetEQUInfo(&bands), 0);
  // The record given without a player did not carry over to this one.
  EXPECT_EQ(std::memcmp(&bands, &zeros, sizeof bands), 0) << "a new player starts without equalising";
  EXPECT_EQ(api().SetEQUInfo(&record), 0);
  std::memset(&bands, 0, sizeof bands);
  EXPECT_EQ(api().GetEQUInfo(&bands), 0);
  EXPECT_EQ(std::memcmp(&bands, &record, sizeof bands), 0) << "record not read back";
  // A null record switches equalising off; it reads back as all zeros, not as the last record.
  EXPECT_EQ(api().SetEQUInfo(nullptr), 0);
  std::memset(&bands, 0x55, sizeof bands);
  EXPECT_EQ(api().GetEQUInfo(&bands), 0);
  EXPECT_EQ(std::memcmp(&bands, &zeros, sizeof bands), 0) << "after switching off";
  EXPECT_EQ(api().SetEQUInfo(&zeros), 0);
  EXPECT_EQ(api().GetEQUInfo(&bands), 0);
  EXPECT_EQ(std::memcmp(&bands, &zeros, sizeof bands), 0) << "all-zero record";

  // Sets a record again just before release, so the checks below show that PlayDeInit drops it.
  EXPECT_EQ(api().SetEQUInfo(&record), 0);
  ASSERT_EQ(api().PlayDeInit(), 0);
  ASSERT_EQ(api().PlayInit(tone_.c_str()), 0);
  EXPECT_EQ(api().GetEQUInfo(&bands), 0);
  EXPECT_EQ(std::memcmp(&bands, &zeros, sizeof bands), 0) << "the record outlived its player";
}

TEST_F(LevelsTest, EqualiserBandGainIsHeardInThePlayedSound) {
  // 1700 Hz lies in subband 2 (1378..2067 Hz), 14100 Hz in subband 20.
  constexpr double kBand2Hz = 1700;
  constexpr double kBand20Hz = 14100;
  // kRate frames are one second of sound.
  const size_t frames = kRate;
  std::vector<int16_t> mix = testsupport::Tone(kBand2Hz, kRate, 2, frames, 0.2);
  const std::vector<int16_t> high = testsupport::Tone(kBand20Hz, kRate, 2, frames, 0.2);
  // Two tones of amplitude 0.2 add to at most 0.4 of full scale, so the int16_t sums cannot
  // overflow.
  for (size_t i = 0; i < mix.size(); ++i) mix[i] = static_cast<int16_t>(mix[i] + high[i]);
  const fs::path mp3 = dir_ / "two-tones.mp3";
  // Encoded at 320 kbps instead of EncodeMp3's default of 192.
  ASSERT_TRUE(EncodeMp3(mp3, kRate, 2, mix, "320"));

  const std::vector<int16_t> plain = PlayAndRecord(mp3);
  ASSERT_FALSE(plain.empty());
  const EqualizerBands zeros{};
  // An all-zero record must leave the output bit-identical to playing with no record at all.
  const std::vector<int16_t> flat = PlayAndRecord(mp3, [&] { api().SetEQUInfo(&zeros); });
  const testsupport::Difference same = testsupport::Compare(flat, plain);
  // At least half the samples must be compared, so an empty or short comparison cannot pass.
  EXPECT_GT(same.compared, plain.size() / 2);
  EXPECT_EQ(same.maxAbs, 0) << "an all-zero record changed the sound at " << same.firstMismatch;

  struct Case {
    // Only band 2 is set, on both sides; the expected amplitude factor is 2 for 32, 0.5 for -32
    // and 4 for 96, within 10 %, while the band 20 tone must stay within 5 % of unchanged.
    int8_t value;
    double band2Gain;
  } cases[] = {{32, 2.0}, {-32, 0.5}, {96, 4.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("band 2 value " + std::to_string(c.value));
    EqualizerBands record{};
    record.left[2] = c.value;
    record.right[2] = c.value;
    const std::vector<int16_t> played = PlayAndRecord(mp3, [&] { api().SetEQUInfo(&record); });
    ASSERT_FALSE(played.empty());
    // Compare over the same stretch of sound.
    const size_t common = std::min(played.size(), plain.size());
    const std::vector<int16_t> a(played.begin(), played.begin() + common);
    const std::vector<int16_t> b(plain.begin(), plain.begin() + common);
    for (uint16_t channel : {0, 1}) {
      // Ratio of the tone's amplitude in the equalised and the plain recording, per channel.
      const double gain2 = ToneAmplitude(a, 2, channel, kRate, kBand2Hz) / ToneAmplitude(b, 2, channel, kRate, kBand2Hz);
      const double gain20 = ToneAmplitude(a, 2, channel, kRate, kBand20Hz) / ToneAmplitude(b, 2, channel, kRate, kBand20Hz);
      EXPECT_NEAR(gain2, c.band2Gain, c.band2Gain * 0.1) << "band 2, channel " << channel;
      EXPECT_NEAR(gain20, 1.0, 0.05) << "band 20, channel " << channel;
    }
  }
}

}  // namespace
}  // namespace player_test

// DecodeMP3 against libmpg123 (the mpg123 program, without gapless trimming) on streams
// that lame makes at test time: MPEG-1, 2 and 2.5 at all their rates, every channel mode,
// CBR, VBR, CRC, free format and short blocks. At most 1 LSB off, RMS below 2.5e-6.
#include <testsupport/signals.h>

#include "mp3_test_support.h"

namespace {

// The bound is strict: a case whose RMS equals it fails, because the check below is EXPECT_LT.
constexpr double kPeerRms = 2.5e-6;

// Only kClicks gets an extra check in the test body: its stream must contain short blocks.
enum class Signal { kMusicLike, kNoise, kClicks };

// One lame encode. The name also becomes the instantiated test's name, so it must be unique in
// kCases and hold only letters, digits and underscores.
struct PeerCase {
  const char* name;
  Signal signal;
  uint32_t inputRate;
  uint16_t inputChannels;
  // Passed to lame's --resample in kHz. DecodeMP3 and mpg123 must both report exactly this rate.
  int outputRate;  // lame is told to encode at this rate
  std::vector<std::string> lameOptions;
  // WalkFrames uses this only for headers with bitrate index 0. For example, 1306 for the 400 kbps
  // case is 144000 × 400 / 44100 = 1306.1, truncated. Left at 0, the walk stops at the first
  // free-format header.
  size_t freeFormatLength = 0;  // frame length without padding, for free format
};

std::vector<int16_t> MakeSignal(Signal s, uint32_t rate, uint16_t channels, size_t frames) {
  switch (s) {
    case Signal::kNoise:
      return testsupport::Noise(7, channels, frames, 0.4);
    case Signal::kClicks:
      return testsupport::ClickTrain(channels, frames, rate / 7, 0.9);
    case Signal::kMusicLike:
    // The default label also covers values outside the enum, so every path returns a signal.
    default: {
      // Two tones per side plus a little noise: tonal and wide-band content together.
      std::vector<int16_t> a = channels == 2 ? testsupport::StereoTones(330, 523, rate, frames, 0.3)
                                             : testsupport::Tone(330, rate, 1, frames, 0.3);
      const std::vector<int16_t> b = testsupport::Tone(1870, rate, channels, frames, 0.15);
      const std::vector<int16_t> n = testsupport::Noise(3, channels, frames, 0.05);
      // The loop runs over a's size and assumes b and n have the same length, which holds because
      // all three use the same channel and frame counts. The sum is narrowed to int16_t without
      // clamping.
      for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int16_t>(a[i] + b[i] + n[i]);
      return a;
    }
  }
}

class PeerComparison : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerComparison, MatchesMpg123) {
  // A missing tool skips the case instead of failing it.
  if (!mp3test::HaveReferenceTools()) GTEST_SKIP() << "lame or mpg123 not installed";
  const PeerCase& c = GetParam();
  testsupport::TempDir tmp;
  // Integer arithmetic: 44100 gives 110250 frames, while 11025 gives 27562 because the half frame
  // is dropped.
  const size_t inputFrames = c.inputRate * 5 / 2;  // 2.5 s
  testsupport::WritePcm16Wav(tmp / "in.wav", c.inputRate, c.inputChannels,
                             MakeSignal(c.signal, c.inputRate, c.inputChannels, inputFrames));
  std::vector<std::string> options = c.lameOptions;
  options.push_back("--resample");
  // std::to_string prints six decimals, so 22050 becomes "22.050000", which lame reads as kHz.
  options.push_back(std::to_string(c.outputRate / 1000.0));
  ASSERT_TRUE(mp3test::Lame(options, tmp / "in.wav", tmp / "in.mp3")) << c.name;

  const testsupport::Bytes stream = testsupport::ReadFileBytes(tmp / "in.mp3");
  // The walk starts at offset 0. That is only valid because lame is run without an info tag, so
  // the first frame already carries audio.
  const std::vector<mp3test::Frame> frames = mp3test::WalkFrames(stream, 0, c.freeFormatLength);
  ASSERT_GT(frames.size(), 4u) << c.name;
  // A final frame that runs past the end of the file is not counted, because DecodeMP3 does not
  // decode it.
  const size_t decodedFrames = mp3test::WholeFrames(frames, stream.size());

  int peerRate = 0;
  int peerChannels = 0;
  // mpg123 fills the rate and channel count through these out-parameters. They are checked against
  // DecodeMP3's WAV below.
  const auto peer = testsupport::DecodeMp3WithMpg123((tmp / "in.mp3").string(), &peerRate,
                                                     &peerChannels);
  ASSERT_TRUE(peer.has_value()) << c.name;
  const auto wav = mp3test::DecodeToWav(tmp / "in.mp3", tmp / "out.wav");
  ASSERT_TRUE(wav.has_value()) << c.name;
  EXPECT_EQ(static_cast<int>(wav->sampleRate), c.outputRate) << c.name;
  EXPECT_EQ(peerRate, c.outputRate) << c.name;
  EXPECT_EQ(static_cast<int>(wav->channels), peerChannels) << c.name;

  const std::vector<int16_t> ours = wav->Samples16();
  const size_t expectedSamples =
      decodedFrames * static_cast<size_t>(frames[0].samplesPerChannel * frames[0].channels);
  ASSERT_EQ(ours.size(), expectedSamples) << c.name << ": decoded frame count";
  // Every whole frame is decoded, as the reference decoder does.
  ASSERT_EQ(peer->size(), ours.size()) << c.name << ": length differs from the reference decode";
  // Since the sizes were just asserted equal, this copies the whole reference decode.
  const std::vector<int16_t> peerPrefix(peer->begin(), peer->begin() + ours.size());

  // The comparison means something only if there is sound to compare.
  EXPECT_GT(testsupport::PeakAbs(ours), 3000) << c.name;
  // Without short blocks a click case would exercise nothing beyond the tonal cases.
  if (c.signal == Signal::kClicks) {
    EXPECT_GT(mp3test::ShortBlockGranules(stream, frames), 0u) << c.name << ": no short blocks";
  }
  const testsupport::Difference d = testsupport::Compare(ours, peerPrefix);
  EXPECT_LE(d.maxAbs, 1) << c.name << ": first sample off by more than 1 LSB at "
                         << d.firstMismatch;
  EXPECT_LT(d.rms, kPeerRms) << c.name;
  // Printed for every case, passing or not, so the margins can be read from the test log.
  std::printf("%-22s %5d Hz %d ch  frames %zu  max %d LSB  rms %.3g\n", c.name, peerRate,
              peerChannels, decodedFrames, d.maxAbs, d.rms);
}

// The lame options used: -m j, s, f, m and d select joint, stereo, forced mid/side, mono and dual
// channel; -p adds CRC; -V selects a VBR quality; -b selects a CBR bitrate.
const PeerCase kCases[] = {
    // MPEG-1 rates and modes.
    {"mpeg1_44k_joint_128", Signal::kMusicLike, 44100, 2, 44100, {"-b", "128", "-m", "j"}},
    {"mpeg1_44k_stereo_320", Signal::kNoise, 44100, 2, 44100, {"-b", "320", "-m", "s"}},
    {"mpeg1_44k_forced_ms", Signal::kMusicLike, 44100, 2, 44100, {"-b", "160", "-m", "f"}},
    {"mpeg1_44k_mono_64", Signal::kMusicLike, 44100, 1, 44100, {"-b", "64", "-m", "m"}},
    {"mpeg1_48k_dual_192", Signal::kMusicLike, 48000, 2, 48000, {"-b", "192", "-m", "d"}},
    {"mpeg1_32k_joint_40", Signal::kNoise, 32000, 2, 32000, {"-b", "40", "-m", "j"}},
    {"mpeg1_44k_vbr", Signal::kMusicLike, 44100, 2, 44100, {"-V", "2"}},
    {"mpeg1_48k_vbr_noise", Signal::kNoise, 48000, 2, 48000, {"-V", "0", "-m", "j"}},
    {"mpeg1_44k_crc", Signal::kMusicLike, 44100, 2, 44100, {"-b", "128", "-p"}},
    {"mpeg1_44k_joint_48", Signal::kMusicLike, 44100, 2, 44100, {"-b", "48", "-m", "j"}},
    {"mpeg1_44k_free_format", Signal::kMusicLike, 44100, 2, 44100,
     {"-b", "400", "--freeformat"}, 1306},
    {"mpeg1_44k_clicks", Signal::kClicks, 44100, 2, 44100, {"-b", "128"}},
    {"mpeg1_32k_clicks_mono", Signal::kClicks, 32000, 1, 32000, {"-b", "64", "-m", "m"}},
    // MPEG-2 (LSF).
    {"mpeg2_22k_joint_64", Signal::kMusicLike, 22050, 2, 22050, {"-b", "64", "-m", "j"}},
    {"mpeg2_24k_stereo_160", Signal::kNoise, 24000, 2, 24000, {"-b", "160", "-m", "s"}},
    {"mpeg2_16k_mono_8", Signal::kMusicLike, 16000, 1, 16000, {"-b", "8", "-m", "m"}},
    {"mpeg2_16k_joint_vbr", Signal::kMusicLike, 16000, 2, 16000, {"-V", "4"}},
    {"mpeg2_22k_crc", Signal::kMusicLike, 22050, 2, 22050, {"-b", "32", "-p"}},
    {"mpeg2_22k_joint_24", Signal::kMusicLike, 22050, 2, 22050, {"-b", "24", "-m", "j"}},
    {"mpeg2_22k_clicks", Signal::kClicks, 22050, 2, 22050, {"-b", "48"}},
    // MPEG-2.5.
    {"mpeg25_8k_mono_8", Signal::kMusicLike, 8000, 1, 8000, {"-b", "8", "-m", "m"}},
    {"mpeg25_8k_joint_64", Signal::kNoise, 8000, 2, 8000, {"-b", "64", "-m", "j"}},
    {"mpeg25_11k_joint_24", Signal::kMusicLike, 11025, 2, 11025, {"-b", "24", "-m", "j"}},
    {"mpeg25_12k_stereo_32", Signal::kMusicLike, 12000, 2, 12000, {"-b", "32", "-m", "s"}},
    {"mpeg25_11k_clicks", Signal::kClicks, 11025, 2, 11025, {"-b", "32"}},
    {"mpeg25_8k_clicks", Signal::kClicks, 8000, 1, 8000, {"-b", "16", "-m", "m"}},
};

// The lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(LameStreams, PeerComparison, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

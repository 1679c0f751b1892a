// DecodeMP3 against the reference decodes of the MPEG audio conformance streams, with
// the "full accuracy" limits: at most 1 LSB off, RMS of the difference below
// 2^-15 / sqrt(12) of full scale, over every frame the reference decode holds (some of
// the published decodes end one frame before the stream does).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include <testsupport/signals.h>

#include "mp3_test_support.h"

namespace {

using testsupport::Bytes;

constexpr double kFullAccuracyRms = 8.81e-6;

std::filesystem::path VectorsDir() {
  const char* dir = std::getenv("VELMORA_MP3_VECTORS");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path();
}

// The reference holds single-channel frames as 1152 (576) mono samples and two-channel
// frames interleaved. Our output follows the channel count of the first frame: a
// two-channel stream repeats single-channel frames on both sides, a single-channel stream
// gives the left channel of two-channel frames.
std::vector<int16_t> ExpectedOutput(const std::vector<mp3test::Frame>& frames, size_t count,
                                    const std::vector<int16_t>& reference, int outChannels) {
  std::vector<int16_t> expected;
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const mp3test::Frame& f = frames[i];
    const size_t n = static_cast<size_t>(f.samplesPerChannel);
    for (size_t s = 0; s < n; ++s) {
      const int16_t left = reference.at(at + s * f.channels);
      const int16_t right = f.channels == 2 ? reference.at(at + s * 2 + 1) : left;
      expected.push_back(left);
      if (outChannels == 2) expected.push_back(right);
    }
    at += n * f.channels;
  }
  return expected;
}

// How many of the frames the reference decode holds samples for.
size_t FramesInReference(const std::vector<mp3test::Frame>& frames, size_t referenceSamples) {
  size_t count = 0;
  size_t at = 0;
  while (count < frames.size()) {
    at += static_cast<size_t>(frames[count].samplesPerChannel * frames[count].channels);
    if (at > referenceSamples) break;
    ++count;
  }
  return count;
}

// Samples our decode gives for the first `count` frames.
size_t OutputSamples(const std::vector<mp3test::Frame>& frames, size_t count, int outChannels) {
  size_t samples = 0;
  for (size_t i = 0; i < count; ++i) samples += static_cast<size_t>(frames[i].samplesPerChannel * outChannels);
  return samples;
}

class ConformanceStream : public ::testing::TestWithParam<const char*> {};

TEST_P(ConformanceStream, MeetsFullAccuracy) {
  const std::filesystem::path dir = VectorsDir();
  const std::string name = GetParam();
  ASSERT_TRUE(std::filesystem::exists(dir / (name + ".bit")))
      << "conformance stream missing: " << (dir / (name + ".bit"));
  const Bytes stream = testsupport::ReadFileBytes(dir / (name + ".bit"));
  const std::vector<int16_t> reference =
      testsupport::ToSamples(testsupport::ReadFileBytes(dir / (name + ".pcm")));
  const std::vector<mp3test::Frame> frames = mp3test::WalkFrames(stream);
  ASSERT_FALSE(frames.empty());
  const size_t decodedFrames = mp3test::WholeFrames(frames, stream.size());

  testsupport::TempDir tmp;
  const auto wav = mp3test::DecodeToWav(dir / (name + ".bit"), tmp / "out.wav");
  ASSERT_TRUE(wav.has_value()) << name;
  const int outChannels = frames[0].channels;
  EXPECT_EQ(wav->channels, outChannels);
  EXPECT_EQ(static_cast<int>(wav->sampleRate), frames[0].sampleRate);
  const std::vector<int16_t> ours = wav->Samples16();
  ASSERT_EQ(ours.size(), OutputSamples(frames, decodedFrames, outChannels))
      << name << ": decoded frame count";
  const size_t compared = std::min(decodedFrames, FramesInReference(frames, reference.size()));
  ASSERT_GE(compared + 1, decodedFrames) << name << ": the reference lacks more than one frame";
  const std::vector<int16_t> expected = ExpectedOutput(frames, compared, reference, outChannels);

  const testsupport::Difference d = testsupport::Compare(ours, expected);
  EXPECT_LE(d.maxAbs, 1) << name << ": first sample off by more than 1 LSB at "
                         << d.firstMismatch;
  EXPECT_LT(d.rms, kFullAccuracyRms) << name;
  RecordProperty("rms", std::to_string(d.rms));
  std::printf("%-14s frames %zu/%zu  max %d LSB  rms %.3g\n", name.c_str(), decodedFrames,
              frames.size(), d.maxAbs, d.rms);
}

INSTANTIATE_TEST_SUITE_P(Mp3Vectors, ConformanceStream,
                         ::testing::Values("l3-compl", "l3-he_mode", "l3-hecommon", "l3-si",
                                           "l3-si_block", "l3-si_huff", "M2L3_compl24"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n) {
                             if (c == '-') c = '_';
                           }
                           return n;
                         });

// A two-channel stream whose single-channel frames must come out on both sides: the
// mode-change stream behind one silent two-channel frame of the same rate.
TEST(Mp3Conformance, SingleChannelFramesInTwoChannelStreamAreDuplicated) {
  const std::filesystem::path dir = VectorsDir();
  ASSERT_TRUE(std::filesystem::exists(dir / "l3-he_mode.bit"))
      << "conformance stream missing: " << (dir / "l3-he_mode.bit");
  const Bytes modes = testsupport::ReadFileBytes(dir / "l3-he_mode.bit");
  const std::vector<int16_t> reference =
      testsupport::ToSamples(testsupport::ReadFileBytes(dir / "l3-he_mode.pcm"));
  ASSERT_GE(modes.size(), 4u);
  // 128 kbit/s, 44.1 kHz, stereo, no CRC; side information all zero: a silent frame
  // whose main data nobody refers to. Built at its full size first, then the header
  // set, so that no reallocation of a 4-byte vector sits in the way of the optimiser.
  Bytes stream(417, 0);
  const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x00};
  std::copy(std::begin(header), std::end(header), stream.begin());
  ASSERT_EQ(modes[2] & 0xFC, 0x90) << "the mode stream is 128 kbit/s at 44.1 kHz";
  stream.insert(stream.end(), modes.begin(), modes.end());

  testsupport::TempDir tmp;
  testsupport::WriteFileBytes(tmp / "in.mp3", stream);
  const auto wav = mp3test::DecodeToWav(tmp / "in.mp3", tmp / "out.wav");
  ASSERT_TRUE(wav.has_value());
  ASSERT_EQ(wav->channels, 2);
  const std::vector<mp3test::Frame> frames = mp3test::WalkFrames(stream);
  const size_t decodedFrames = mp3test::WholeFrames(frames, stream.size());
  const std::vector<mp3test::Frame> modeFrames(frames.begin() + 1, frames.end());
  std::vector<int16_t> expected(1152 * 2, 0);
  const size_t compared = std::min(decodedFrames - 1, FramesInReference(modeFrames, reference.size()));
  const std::vector<int16_t> rest = ExpectedOutput(modeFrames, compared, reference, 2);
  expected.insert(expected.end(), rest.begin(), rest.end());
  const std::vector<int16_t> ours = wav->Samples16();
  ASSERT_EQ(ours.size(), OutputSamples(frames, decodedFrames, 2));
  const testsupport::Difference d = testsupport::Compare(ours, expected);
  EXPECT_LE(d.maxAbs, 1) << "first mismatch at " << d.firstMismatch;
  EXPECT_LT(d.rms, kFullAccuracyRms);
  // Single-channel frames really are identical on both sides.
  size_t at = 1152 * 2;
  for (size_t i = 0; i + 1 < decodedFrames; ++i) {
    if (modeFrames[i].channels == 1) {
      for (size_t s = 0; s < 1152; ++s) {
        ASSERT_EQ(ours[at + 2 * s], ours[at + 2 * s + 1]) << "frame " << i << " sample " << s;
      }
    }
    at += 1152 * 2;
  }
}

}  // namespace

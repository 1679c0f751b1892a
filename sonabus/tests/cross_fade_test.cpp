// WaveXFade: two CD-format files rewritten so that, played one after the other, they give
// a linear cross-fade; on every failure both files stay byte-identical.
#include <gtest/gtest.h>

#include <filesystem>

#include <testsupport/child.h>
#include <testsupport/signals.h>
#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "sonabus.h"

namespace fs = std::filesystem;
using testsupport::Bytes;

namespace {

constexpr size_t kRate = 44100;

// What the two files must hold afterwards: a's frames up to the fade, the fade (a fading
// out over b fading in, t = 2k / (seconds * 88200)), then b's frames after the fade.
std::vector<int16_t> JoinedCrossFade(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                                     size_t seconds) {
  // n is the fade length in frames; a must hold at least n frames, and joined starts with a's
  // frames before the fade.
  const size_t n = seconds * kRate;
  const size_t aFrames = a.size() / 2;
  std::vector<int16_t> joined(a.begin(), a.begin() + static_cast<long>(2 * (aFrames - n)));
  for (size_t k = 0; k < n; ++k) {
    // The denominator equals seconds × 2 × 44100, so t = k / n, rising from 0 toward 1; example:
    // with 2 seconds, k = 44100 gives t = 0.5.
    const double t = 2.0 * static_cast<double>(k) / (static_cast<double>(seconds) * 88200.0);
    for (size_t c = 0; c < 2; ++c) {
      // Both products are truncated to int separately before the sum and the 16-bit cast, and the
      // comparison below is sample for sample, so this rounding must match exactly.
      joined.push_back(static_cast<int16_t>(static_cast<int>(a[2 * (aFrames - n + k) + c] * (1 - t)) +
                                            static_cast<int>(b[2 * k + c] * t)));
    }
  }
  // b goes on from frame n, after the fade.
  joined.insert(joined.end(), b.begin() + static_cast<long>(2 * n), b.end());
  return joined;
}

class CrossFadeTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<int16_t>& samples,
                    std::vector<testsupport::Chunk> after = {}) {
    testsupport::WavSpec spec;
    // Extra chunks are written after the data chunk.
    spec.chunksAfterData = std::move(after);
    const auto path = dir_ / name;
    testsupport::WriteWav(path, spec, testsupport::ToBytes(samples));
    return path.string();
  }
  testsupport::TempDir dir_;
};

}  // namespace

TEST_F(CrossFadeTest, TwoSecondsOnTwoTenSecondFilesGiveNineSecondFilesJoinedByTheFade) {
  const auto a = testsupport::Noise(1, 2, 10 * kRate, 0.8);
  const auto b = testsupport::StereoTones(330, 550, kRate, 10 * kRate, 0.9);
  // A LIST chunk after the data, to check that the rewrite carries it over.
  const testsupport::Chunk tags{"LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'x', 'y', 0}, std::nullopt};
  const std::string first = Write("first.wav", a, {tags});
  const std::string second = Write("second.wav", b);

  ASSERT_EQ(WaveXFade(first.c_str(), second.c_str(), 2), 1);

  const auto one = testsupport::ReadWav(first);
  const auto two = testsupport::ReadWav(second);
  ASSERT_TRUE(one && two);
  // Each 10 s file becomes 9 s: a keeps its first 8 s plus the fade's first second, and b holds
  // the fade's second second plus its last 8 s, so each has 9 × 44100 × 4 bytes.
  EXPECT_EQ(one->data.size(), 9 * kRate * 4);
  EXPECT_EQ(two->data.size(), 9 * kRate * 4);
  for (const std::string& path : {first, second}) {
    const Bytes bytes = testsupport::ReadFileBytes(path);
    EXPECT_EQ(testsupport::GetU32(bytes.data() + 4), bytes.size() - 8) << path << ": RIFF size";
  }
  // The format, data and LIST chunks, in that order.
  ASSERT_EQ(one->chunks.size(), 3u);
  EXPECT_EQ(one->chunks[2].id, "LIST") << "the chunk after the data is kept";
  EXPECT_EQ(one->chunks[2].data, tags.data);

  auto joined = one->Samples16();
  const auto secondSamples = two->Samples16();
  joined.insert(joined.end(), secondSamples.begin(), secondSamples.end());
  const auto expected = JoinedCrossFade(a, b, 2);
  ASSERT_EQ(joined.size(), expected.size());
  const auto diff = testsupport::Compare(joined, expected);
  // The samples must be equal, every one.
  EXPECT_EQ(diff.maxAbs, 0) << "first difference at sample " << diff.firstMismatch;
  // Each file's own part: the first ends with the fade's first second, the second
  // starts with its second second.
  EXPECT_EQ(std::vector<int16_t>(joined.begin(), joined.begin() + 2 * 8 * kRate),
            std::vector<int16_t>(a.begin(), a.begin() + 2 * 8 * kRate));
  EXPECT_EQ(std::vector<int16_t>(secondSamples.end() - 2 * 8 * kRate, secondSamples.end()),
            std::vector<int16_t>(b.begin() + 2 * 2 * kRate, b.end()));
  // Nothing but the two files may remain, temporaries included.
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_TRUE(entry.path().filename() == "first.wav" || entry.path().filename() == "second.wav")
        << "left behind: " << entry.path();
}

TEST_F(CrossFadeTest, FailuresLeaveBothFilesByteIdentical) {
  // a is 3 s long, so a 4-second fade cannot fit it.
  const auto a = testsupport::Noise(2, 2, 3 * kRate, 0.5);
  const auto b = testsupport::Noise(3, 2, 10 * kRate, 0.5);
  const std::string first = Write("a.wav", a);
  const std::string second = Write("b.wav", b);
  const auto mono = dir_ / "mono.wav";
  testsupport::WritePcm16Wav(mono, 44100, 1, testsupport::Noise(4, 1, 5 * kRate, 0.5));
  // Snapshots compared after all the failing calls.
  const Bytes firstBytes = testsupport::ReadFileBytes(first);
  const Bytes secondBytes = testsupport::ReadFileBytes(second);
  const Bytes monoBytes = testsupport::ReadFileBytes(mono);

  struct Case {
    std::string what;
    std::string one;
    std::string two;
    int32_t seconds;
  };
  const std::vector<Case> cases = {
      {"zero seconds", first, second, 0},
      {"negative seconds", first, second, -2},
      {"longer than the first file", first, second, 4},
      {"not CD format", first, mono.string(), 1},
      {"missing file", first, (dir_ / "none.wav").string(), 1},
      {"the same file twice", first, first, 1},
      {"the same file by another name", first, (dir_ / "." / "a.wav").string(), 1},
      {"a folder", dir_.path().string(), second, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WaveXFade(c.one.c_str(), c.two.c_str(), c.seconds), 0) << c.what;
  }
  // A null name fails as well.
  EXPECT_EQ(WaveXFade(nullptr, second.c_str(), 1), 0);

  // A full disk: the first new version fits, the second does not; neither file changes.
  const auto outcome = testsupport::RunWithFileSizeLimit(firstBytes.size() + 4096, [&] {
    return WaveXFade(first.c_str(), second.c_str(), 1);
  });
  // The child must end normally with the call's 0, not by a signal.
  EXPECT_TRUE(outcome.ExitedWith(0)) << "exit " << outcome.exitCode << " signal " << outcome.signal;

  EXPECT_EQ(testsupport::ReadFileBytes(first), firstBytes);
  EXPECT_EQ(testsupport::ReadFileBytes(second), secondBytes);
  EXPECT_EQ(testsupport::ReadFileBytes(mono), monoBytes);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path())) ++entries;
  // Only a.wav, b.wav and mono.wav may remain.
  EXPECT_EQ(entries, 3u) << "a temporary was left behind";
}

// The offline time stretch as a caller sees it: length and pitch of the result, and the
// temporary files it works through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fxrack.h"
#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Points the library's temporary folder at a folder of the test for its lifetime.
class ScratchTemporaryFolder {
 public:
  // Saves any existing TMPDIR so the destructor can put it back, then creates the folder and
  // points TMPDIR at it.
  explicit ScratchTemporaryFolder(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    const char* old = std::getenv("TMPDIR");
    if (old) old_ = old;
    hadOld_ = old != nullptr;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  // Restores the earlier value, or removes TMPDIR if there was none.
  ~ScratchTemporaryFolder() {
    if (hadOld_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // Lists the folder's entry names, used to check for leftover temporary files.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    return names;
  }

 private:
  fs::path folder_;
  std::string old_;
  bool hadOld_ = false;
};

// 44100 x 94 / 4096 Hz: half of it sits exactly on a bin of the 4096-point frame processor.
constexpr double kToneHz = 44100.0 * 94 / 4096;
// Two seconds at 44100 Hz.
constexpr size_t kFrames = 2 * 44100;

void WriteTone(const fs::path& path, double hz = kToneHz) {
  testsupport::WritePcm16Wav(path, 44100, 2, testsupport::Tone(hz, 44100, 2, kFrames, 0.5));
}

struct Sound {
  size_t frames = 0;
  std::vector<int16_t> samples;
};

// Returns an empty Sound with 0 frames unless the file reads as 44100 Hz stereo 16-bit, so a wrong
// format fails the frame checks.
Sound ReadSound(const fs::path& path) {
  const auto wav = testsupport::ReadWav(path);
  if (!wav || wav->channels != 2 || wav->sampleRate != 44100 || wav->bitsPerSample != 16) return {};
  Sound s;
  s.samples = wav->Samples16();
  s.frames = s.samples.size() / 2;
  return s;
}

// The strongest of the candidate frequencies in the middle of the left channel.
double StrongestOf(const Sound& s, std::initializer_list<double> candidates) {
  // Only the middle half is measured, for 88200 frames the frames 22050 to 66150, which keeps the
  // start and end of the result out.
  const size_t from = s.frames / 4, to = 3 * s.frames / 4;
  // Samples are interleaved, so frame indices are doubled.
  const std::vector<int16_t> middle(s.samples.begin() + 2 * from, s.samples.begin() + 2 * to);
  double best = 0, bestHz = 0;
  for (double hz : candidates) {
    const double a = testsupport::ToneAmplitude(middle, 2, 0, 44100, hz);
    // The strict comparison keeps the earlier candidate on a tie, and the result is 0 Hz if every
    // amplitude is 0.
    if (a > best) best = a, bestHz = hz;
  }
  return bestHz;
}

// Progress calls of the current run as (stage, percent); global because the callback takes no user
// pointer, so each run clears it first.
std::vector<std::pair<int32_t, int32_t>> g_calls;
int32_t g_cancelAt = -1;

int32_t RecordStage(int32_t stage, int32_t percent) {
  g_calls.emplace_back(stage, percent);
  // Returning 1 asks for a cancel: with g_cancelAt at k, call number k + 1 (counting from 1)
  // answers 1, and -1 never cancels.
  return g_cancelAt >= 0 && static_cast<int32_t>(g_calls.size()) > g_cancelAt ? 1 : 0;
}

TEST(TimeStretchOffline, LengthAndPitchFollowTheRequest) {
  TempDir dir;
  ScratchTemporaryFolder temporary(dir / "tmp");
  WriteTone(dir / "tone.wav");
  struct Case {
    int32_t percent, resample, correct;
    double lengthFactor, pitchFactor;
  };
  const Case cases[] = {
      {200, 1, 0, 2.0, 0.5},  // twice as long, an octave lower
      {200, 1, 1, 2.0, 1.0},  // twice as long, pitch kept
      {50, 0, 1, 1.0, 2.0},   // same length, an octave higher (v = 200)
      {50, 1, 0, 0.5, 2.0},   // half as long, an octave higher
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.percent) + "% resample " +
                              std::to_string(c.resample) + " correction " + std::to_string(c.correct);
    g_calls.clear();
    g_cancelAt = -1;
    const fs::path out = dir / "out.wav";
    // A leftover output from the previous case would otherwise be read as this case's result.
    fs::remove(out);
    EXPECT_EQ(TimeStretchOffline((dir / "tone.wav").c_str(), out.c_str(), c.percent, c.resample,
                                 c.correct, RecordStage),
              0);
    const Sound s = ReadSound(out);
    ASSERT_GT(s.frames, 0u) << label;
    // Allows 1 percent: for 200 percent, 176400 frames plus or minus 1764.
    EXPECT_NEAR(double(s.frames) / kFrames, c.lengthFactor, 0.01) << label << ": " << s.frames;
    EXPECT_EQ(StrongestOf(s, {kToneHz / 2, kToneHz, kToneHz * 2}), kToneHz * c.pitchFactor) << label;
    // Each case must leave the temporary folder empty after a successful run.
    EXPECT_TRUE(temporary.Names().empty()) << label << ": temporary files left";
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.front(), std::make_pair(1, 0)) << "one whole 65536-frame block split";
    EXPECT_EQ(g_calls.back(), std::make_pair(4, 100)) << label;
  }
}

TEST(TimeStretchOffline, ACancelAtAnyStageLeavesNoTemporaryFileAndNoDestination) {
  TempDir dir;
  ScratchTemporaryFolder temporary(dir / "tmp");
  testsupport::WritePcm16Wav(dir / "long.wav", 44100, 2,
                             testsupport::Tone(440, 44100, 2, 3 * 65536 + 100, 0.3));
  // A stranger's files with the old fixed names are neither used nor touched.
  testsupport::WriteFileBytes(dir / "tmp" / "tstleft.tmp", {1, 2, 3});
  testsupport::WriteFileBytes(dir / "tmp" / "tstright.tmp", {4, 5, 6});
  g_calls.clear();
  g_cancelAt = -1;
  // An uncancelled run first records the full list of progress calls, whose length bounds the
  // cancel loop below.
  TimeStretchOffline((dir / "long.wav").c_str(), (dir / "all.wav").c_str(), 120, 1, 1, RecordStage);
  const std::vector<std::pair<int32_t, int32_t>> all = g_calls;
  ASSERT_TRUE(fs::exists(dir / "all.wav"));
  EXPECT_EQ(all[0], std::make_pair(1, 0));
  EXPECT_EQ(all[2], std::make_pair(1, 66));
  for (int32_t stage = 1; stage <= 4; ++stage) {
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](auto& c) { return c.first == stage; }))
        << "stage " << stage << " reported";
  }
  // Cancels at each call index in turn: exactly cancelAt + 1 calls must happen, the destination
  // must not appear, and only the two foreign files may remain.
  for (size_t cancelAt = 0; cancelAt < all.size(); ++cancelAt) {
    g_calls.clear();
    g_cancelAt = static_cast<int32_t>(cancelAt);
    TimeStretchOffline((dir / "long.wav").c_str(), (dir / "cut.wav").c_str(), 120, 1, 1, RecordStage);
    EXPECT_EQ(g_calls.size(), cancelAt + 1) << "the first answer of 1 ends the work";
    EXPECT_FALSE(fs::exists(dir / "cut.wav")) << "cancel at call " << cancelAt;
    std::vector<std::string> names = temporary.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"tstleft.tmp", "tstright.tmp"}))
        << "cancel at call " << cancelAt;
  }
  // The foreign files also keep their bytes.
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "tmp" / "tstleft.tmp"), (testsupport::Bytes{1, 2, 3}));
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "tmp" / "tstright.tmp"), (testsupport::Bytes{4, 5, 6}));
}

TEST(TimeStretchOffline, TwoRunsAtOnceDoNotMeet) {
  TempDir dir;
  ScratchTemporaryFolder temporary(dir / "tmp");
  WriteTone(dir / "a.wav", kToneHz);
  WriteTone(dir / "b.wav", kToneHz * 2);
  // The two runs overlap in time and share the temporary folder; each must still get its own tone
  // back, a2 an octave below kToneHz and b2 at twice kToneHz, and a null progress callback is
  // accepted.
  std::thread first([&] { TimeStretchOffline((dir / "a.wav").c_str(), (dir / "a2.wav").c_str(), 200, 1, 0, nullptr); });
  std::thread second([&] { TimeStretchOffline((dir / "b.wav").c_str(), (dir / "b2.wav").c_str(), 100, 1, 0, nullptr); });
  first.join();
  second.join();
  const Sound a = ReadSound(dir / "a2.wav"), b = ReadSound(dir / "b2.wav");
  EXPECT_NEAR(double(a.frames) / kFrames, 2.0, 0.01);
  EXPECT_NEAR(double(b.frames) / kFrames, 1.0, 0.01);
  EXPECT_EQ(StrongestOf(a, {kToneHz / 2, kToneHz, kToneHz * 2}), kToneHz / 2);
  EXPECT_EQ(StrongestOf(b, {kToneHz / 2, kToneHz, kToneHz * 2}), kToneHz * 2);
  EXPECT_TRUE(temporary.Names().empty());
}

TEST(TimeStretchOffline, RefusesWhatItCannotDo) {
  TempDir dir;
  ScratchTemporaryFolder temporary(dir / "tmp");
  WriteTone(dir / "tone.wav");
  testsupport::WriteFileBytes(dir / "keep.wav", {7, 7});
  // Percentages 0 and -50 are refused, as are a missing source, a source that is not a WAV file
  // and a source equal to its destination; none may alter keep.wav or tone.wav.
  for (int32_t percent : {0, -50}) {
    TimeStretchOffline((dir / "tone.wav").c_str(), (dir / "keep.wav").c_str(), percent, 1, 0, nullptr);
  }
  TimeStretchOffline((dir / "missing.wav").c_str(), (dir / "keep.wav").c_str(), 150, 1, 0, nullptr);
  TimeStretchOffline((dir / "keep.wav").c_str(), (dir / "keep.wav").c_str(), 150, 1, 0, nullptr);
  TimeStretchOffline((dir / "tone.wav").c_str(), (dir / "tone.wav").c_str(), 150, 1, 0, nullptr);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "keep.wav"), (testsupport::Bytes{7, 7}));
  EXPECT_EQ(ReadSound(dir / "tone.wav").frames, kFrames) << "not its own destination";
  EXPECT_TRUE(temporary.Names().empty());
  // Null paths are accepted and return 0.
  EXPECT_EQ(TimeStretchOffline(nullptr, nullptr, 100, 1, 0, nullptr), 0);
}

}  // namespace

// The sources as a caller sees them through the exports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fxrack.h"
#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"

namespace {

// Collects each run handed to the canvas callback as its own vector of points.
struct Drawing {
  std::vector<std::vector<FxrackPoint>> runs;
};

// user is the Drawing given in the FxrackCanvas; the count points of this call are copied into a
// new run.
void CollectRun(void* user, const FxrackPoint* points, int32_t count) {
  static_cast<Drawing*>(user)->runs.emplace_back(points, points + count);
}

TEST(WaveFileExports, NullHandlesGiveEight) {
  EXPECT_EQ(WaveFile_LoadFile(nullptr, "x.wav"), 8);
  EXPECT_EQ(WaveFile_CloseFile(nullptr), 8);
  EXPECT_EQ(WaveFile_SetParam(nullptr, 0, 0, 0), 8);
  EXPECT_EQ(WaveFile_SetBufferFlag(nullptr, 1), 8);
  EXPECT_EQ(WaveFile_Destroy(nullptr), 8);
  // GetDataSize returns a size, not a code, so a null handle yields 0 instead of 8.
  EXPECT_EQ(WaveFile_GetDataSize(nullptr), 0);
  FxrackHandle sink = Object_Create(FXRACK_WAVEOUT);
  // A handle of another kind gets the same 8 as a null one.
  EXPECT_EQ(WaveFile_LoadFile(sink, "x.wav"), 8) << "a sink is not a WAV file";
  EXPECT_EQ(Input_Play(sink), 8) << "a sink is not a source";
  EXPECT_EQ(WaveOut_Destroy(sink), 0);
}

TEST(WaveFileExports, LoadSizeAndPlayOfNothing) {
  testsupport::TempDir dir;
  const std::string path = (dir / "tone.wav").string();
  testsupport::WritePcm16Wav(path, 22050, 1, testsupport::Tone(440, 22050, 1, 22050));
  FxrackHandle file = Object_Create(FXRACK_WAVEFILE);
  ASSERT_NE(file, nullptr);
  // Play with nothing loaded returns 1; Stop with no feeding thread running returns 6.
  EXPECT_EQ(Input_Play(file), 1) << "nothing loaded";
  EXPECT_EQ(Input_Stop(file), 6) << "no thread";
  EXPECT_EQ(WaveFile_LoadFile(file, (dir / "missing.wav").c_str()), 1);
  EXPECT_EQ(WaveFile_LoadFile(file, path.c_str()), 0);
  // 22050 mono 16-bit frames make 22050 × 2 = 44100 bytes, so the size is counted in bytes.
  EXPECT_EQ(WaveFile_GetDataSize(file), 44100);
  EXPECT_EQ(WaveFile_SetParam(file, 100, 0, 1), 0);
  EXPECT_EQ(WaveFile_SetBufferFlag(file, 0), 0);
  EXPECT_EQ(WaveFile_CloseFile(file), 0);
  // Closing the file drops its size back to 0.
  EXPECT_EQ(WaveFile_GetDataSize(file), 0);
  EXPECT_EQ(WaveFile_Destroy(file), 0);
}

TEST(WaveFileExports, DrawPlacesFourPointsPerPixel) {
  testsupport::TempDir dir;
  const std::string path = (dir / "steps.wav").string();
  // 16-bit stereo: frame i has left = i * 8 and right = -(i * 8) + 16384, so the point
  // value (their mean) is 8192 / 32768 = 0.25 everywhere but the step pattern is there.
  const size_t frames = 8000;
  std::vector<int16_t> samples(2 * frames);
  // Left rises by 4 per frame and right stays 0, so the plotted mean climbs steadily from point to
  // point.
  for (size_t i = 0; i < frames; ++i) {
    samples[2 * i] = static_cast<int16_t>(i * 4);
    samples[2 * i + 1] = 0;
  }
  testsupport::WritePcm16Wav(path, 44100, 2, samples);
  Drawing drawing;
  FxrackCanvas canvas{&drawing, &CollectRun};
  const int32_t width = 100, height = 200;
  ASSERT_EQ(WaveFile_Draw(path.c_str(), &canvas, width, height), 0);
  ASSERT_EQ(drawing.runs.size(), 1u);
  const std::vector<FxrackPoint>& points = drawing.runs[0];
  ASSERT_EQ(points.size(), 400u);
  // step = 32000 bytes / 400 points = 80 bytes = 20 frames.
  for (size_t j = 0; j < points.size(); ++j) {
    // Point j reads frame 20 × j, whose mean is 80 × j / 2 / 32768; for j = 100 that is about
    // 0.122, giving y = (1 - 0.122) × 200 / 2 = 87 after truncation.
    const double value = (j * 20 * 4) / 32768.0 / 2.0;
    EXPECT_EQ(points[j].x, static_cast<int32_t>(j / 4)) << j;
    EXPECT_EQ(points[j].y, static_cast<int32_t>((1.0 - value) * height / 2.0)) << j;
  }
  // A null canvas returns 8; a missing file returns 1.
  EXPECT_EQ(WaveFile_Draw(path.c_str(), nullptr, width, height), 8);
  EXPECT_EQ(WaveFile_Draw((dir / "missing.wav").c_str(), &canvas, width, height), 1);
}

TEST(WaveFileExports, LongDrawingsComeInJoinedRunsOfAtMostTenThousand) {
  testsupport::TempDir dir;
  const std::string path = (dir / "long.wav").string();
  // Every 8-bit sample is 192, 64 above the unsigned midpoint 128, so each point is 0.5 and y = (1
  // - 0.5) × 100 / 2 = 25.
  testsupport::WritePcm8Wav(path, 8000, 1, std::vector<uint8_t>(30000, 192));
  Drawing drawing;
  FxrackCanvas canvas{&drawing, &CollectRun};
  ASSERT_EQ(WaveFile_Draw(path.c_str(), &canvas, 6000, 100), 0);
  size_t total = 0;
  for (size_t r = 0; r < drawing.runs.size(); ++r) {
    EXPECT_LE(drawing.runs[r].size(), 10000u);
    if (r > 0) {
      EXPECT_EQ(drawing.runs[r].front().x, drawing.runs[r - 1].back().x) << "joined";
    }
    // Width 6000 at four points per pixel gives 24000 points; each run after the first repeats the
    // last point of the run before it, so that shared point is counted once.
    total += drawing.runs[r].size() - (r > 0 ? 1 : 0);
    for (const FxrackPoint& p : drawing.runs[r]) EXPECT_EQ(p.y, 25);  // value 0.5
  }
  EXPECT_EQ(total, 24000u);
}

}  // namespace

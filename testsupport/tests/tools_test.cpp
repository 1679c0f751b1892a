/*
 * Exercises RunTool, HaveTool and DecodeMp3WithMpg123 with the shell, cat and the reference
 * encoders and decoders found on PATH.
 */
#include <gtest/gtest.h>

#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/tools.h"
#include "testsupport/wav.h"

using namespace testsupport;

TEST(Tools, RunToolPassesInputAndCollectsOutputs) {
  // cat copies the input to standard output, echo writes to standard error, and the shell's exit
  // status reaches exitCode.
  const ToolResult r = RunTool({"sh", "-c", "cat; echo oops >&2; exit 3"}, "hello");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "hello");
  EXPECT_EQ(r.err, "oops\n");
  // A program that cannot be started gets 127 from the child's _exit path.
  EXPECT_NE(RunTool({"velmora-no-such-program"}).exitCode, 0);
  EXPECT_TRUE(HaveTool("sh"));
  EXPECT_FALSE(HaveTool("velmora-no-such-program"));
}

TEST(Tools, LargeOutputDoesNotBlock) {
  // One mebibyte that cat echoes back, more than a pipe usually buffers, so feeding and draining
  // must interleave.
  const std::string big(1 << 20, 'x');
  const ToolResult r = RunTool({"cat"}, big);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.size(), big.size());
}

TEST(Tools, ReferenceToolsRoundTripATone) {
  for (const char* tool : {"lame", "mpg123", "sox"}) {
    ASSERT_TRUE(HaveTool(tool)) << tool << " is installed by scripts/install-deps.sh";
  }
  TempDir dir;
  WritePcm16Wav(dir / "tone.wav", 44100, 2, Tone(1000, 44100, 2, 44100, 0.5));
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", (dir / "tone.wav").string(),
                     (dir / "tone.mp3").string()}).exitCode, 0);
  int rate = 0, channels = 0;
  const auto decoded = DecodeMp3WithMpg123((dir / "tone.mp3").string(), &rate, &channels);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 2);
  const std::vector<int16_t> s(decoded->begin(), decoded->end());
  EXPECT_GE(s.size(), 44100u * 2);
  // Lossy coding at 128 kbit/s can shift the level slightly, hence the 0.05 tolerance.
  EXPECT_NEAR(ToneAmplitude(s, 2, 0, 44100, 1000), 0.5, 0.05);

  const ToolResult stat = RunTool({"sox", (dir / "tone.wav").string(), "-n", "stat"});
  EXPECT_EQ(stat.exitCode, 0);
  // sox writes its stat report to standard error.
  EXPECT_NE(stat.err.find("Rough   frequency:"), std::string::npos) << stat.err;
}

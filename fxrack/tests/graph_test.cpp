// Whole graphs through the exports, played on the virtual sound card, whose recording
// (VELMORA_AUDIO_OUT) shows what was heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fxrack.h"
#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/wav.h"
#include "unit/recording.h"

namespace {

using namespace std::chrono_literals;
using velmora::fxrack::testing::RecordedBytes;
using velmora::fxrack::testing::RecordedSince;

// Frames per sink buffer. SoundedBuffers cuts the recording in these units, so it must match the
// buffer size passed to WaveOut_Init.
constexpr int32_t kBufferFrames = 2048;
// 2048 frames of 16-bit stereo at 4 bytes each gives 8192 bytes.
constexpr int32_t kBufferBytes = kBufferFrames * 4;

// Polls the predicate every 2 ms until it holds, returning true, or until the limit has passed,
// returning false.
template <typename Predicate>
bool Within(std::chrono::seconds limit, Predicate predicate) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The recording without the buffers that played silence (the lead-in, and any buffer a
// busy machine let go by unfilled): the sound the sources delivered, in order.
std::vector<int16_t> SoundedBuffers(const std::vector<uint8_t>& played) {
  // Takes whole buffers of samples from the recording and drops the buffers that are entirely
  // zero.
  std::vector<int16_t> out;
  for (size_t at = 0; at < played.size(); at += kBufferBytes) {
    // The last buffer may be shorter than the others, and bytes / 2 drops a trailing odd byte.
    const size_t bytes = std::min<size_t>(kBufferBytes, played.size() - at);
    std::vector<int16_t> chunk(bytes / 2);
    std::memcpy(chunk.data(), played.data() + at, chunk.size() * 2);
    // A buffer with any non-zero sample is kept whole, so silence inside a sounding buffer stays
    // in place. A genuinely all-zero buffer of sound would be dropped as well.
    if (std::any_of(chunk.begin(), chunk.end(), [](int16_t v) { return v != 0; }))
      out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

// Writes the test's WAV files into a temporary directory owned by the fixture.
class GraphTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<int16_t>& samples) {
    const std::string path = (dir_ / name).string();
    // Every file is 44.1 kHz 16-bit stereo, the format the sink is opened with.
    testsupport::WritePcm16Wav(path, 44100, 2, samples);
    return path;
  }
  testsupport::TempDir dir_;
};

TEST_F(GraphTest, TwoFilesThroughAMixerPlayTheirSum) {
  // 22050 frames is half a second at 44100 Hz.
  constexpr size_t kFrames = 22050;
  const std::vector<int16_t> a = testsupport::StereoTones(440, 660, 44100, kFrames, 0.3);
  const std::vector<int16_t> b = testsupport::Noise(9, 2, kFrames, 0.3);
  // The recording's size is read before the graph is built, so only this test's output is
  // compared.
  const size_t before = RecordedBytes(44100, 2, 16);

  FxrackHandle sink = Object_Create(FXRACK_WAVEOUT);
  ASSERT_EQ(WaveOut_Init(sink, -1, kBufferBytes, 6, 44100, 2, 16), 0);
  FxrackHandle mixer = Object_Create(FXRACK_MIXER);
  ASSERT_EQ(Mixer_Connect(mixer, sink), 0);
  FxrackHandle inputs[2] = {Mixer_AddItem(mixer), Mixer_AddItem(mixer)};
  FxrackHandle files[2] = {Object_Create(FXRACK_WAVEFILE), Object_Create(FXRACK_WAVEFILE)};
  const std::string paths[2] = {Write("a.wav", a), Write("b.wav", b)};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(inputs[i], nullptr);
    // Both mixer inputs are set to 1.0 and 0.0, and the check below expects each heard sample to
    // equal a[i] + b[i].
    ASSERT_EQ(Mixer_SetParam(mixer, i, 1.0f, 0.0f), 0);
    ASSERT_EQ(WaveFile_LoadFile(files[i], paths[i].c_str()), 0);
    ASSERT_EQ(Plugin_Connect(files[i], inputs[i]), 0);
  }
  // The file already feeds a mixer input, and a direct connection into the mixer itself is refused
  // with 2.
  EXPECT_EQ(Plugin_Connect(files[0], mixer), 2) << "a mixer takes flows through its inputs";
  for (FxrackHandle f : files) ASSERT_EQ(Input_Play(f), 0);
  // The state is 1 right after Play. The wait below treats 0 as finished, for both files.
  for (FxrackHandle f : files) EXPECT_EQ(Input_GetState(f), 1);
  ASSERT_TRUE(Within(30s, [&] { return Input_GetState(files[0]) == 0 && Input_GetState(files[1]) == 0; }));
  // The last block filled plays within one trip round the ring.
  const int32_t done = WaveOut_GetPosition(sink);
  ASSERT_TRUE(Within(10s, [&] { return WaveOut_GetPosition(sink) > done + 8 * kBufferFrames; }));
  EXPECT_GE(Mixer_GetStartPos(mixer), 0);
  for (FxrackHandle f : files) EXPECT_EQ(Input_Stop(f), 0);
  for (FxrackHandle f : files) EXPECT_EQ(WaveFile_Destroy(f), 0);
  EXPECT_EQ(Mixer_Destroy(mixer), 0);
  EXPECT_EQ(WaveOut_Destroy(sink), 0);

  // The comparison is done in int, so any clipping or change of the sum would fail at the first
  // differing sample.
  const std::vector<int16_t> heard = SoundedBuffers(RecordedSince(before));
  ASSERT_GE(heard.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_EQ(heard[i], a[i] + b[i]) << "sample " << i;
  // Everything after the files' length must be silence.
  for (size_t i = a.size(); i < heard.size(); ++i)
    ASSERT_EQ(heard[i], 0) << "after the end, sample " << i;
}

// 200 rounds of building, playing and tearing down a graph. The mt19937 is seeded with 1234, so
// the sleeps repeat from run to run.
TEST_F(GraphTest, StopAndDestroyWhilePlayingLeaveNothingRunning) {
  const std::string longer = Write("long.wav", testsupport::Noise(1, 2, 44100, 0.2));
  const std::string shorter = Write("short.wav", testsupport::Noise(2, 2, 3000, 0.2));
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    FxrackHandle sink = Object_Create(FXRACK_WAVEOUT);
    // A buffer of 512 frames, 4 bytes each, is smaller than in the other test.
    ASSERT_EQ(WaveOut_Init(sink, -1, 512 * 4, 6, 44100, 2, 16), 0) << round;
    FxrackHandle mixer = Object_Create(FXRACK_MIXER);
    Mixer_Connect(mixer, sink);
    FxrackHandle files[2] = {Object_Create(FXRACK_WAVEFILE), Object_Create(FXRACK_WAVEFILE)};
    // Every other round one file ends early, so the other waits in the mixer for a
    // block that never comes until it is stopped.
    ASSERT_EQ(WaveFile_LoadFile(files[0], longer.c_str()), 0);
    ASSERT_EQ(WaveFile_LoadFile(files[1], round % 2 ? shorter.c_str() : longer.c_str()), 0);
    // Every third round, the first file is also given WaveFile_SetParam(0, 0, 1) before it plays.
    if (round % 3 == 0) WaveFile_SetParam(files[0], 0, 0, 1);
    for (FxrackHandle f : files) {
      Plugin_Connect(f, Mixer_AddItem(mixer));
      ASSERT_EQ(Input_Play(f), 0);
    }
    // A sleep of 0 to 24 ms, so the teardown arrives at a different point of playback each round.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 25));
    const auto start = std::chrono::steady_clock::now();
    // Every fourth round destroys the files without stopping them first.
    if (round % 4 == 0) {
      // Destroying a playing source stops it.
      for (FxrackHandle f : files) WaveFile_Destroy(f);
    } else {
      for (FxrackHandle f : files) EXPECT_EQ(Input_Stop(f), 0) << round;
      for (FxrackHandle f : files) WaveFile_Destroy(f);
    }
    Mixer_Destroy(mixer);
    WaveOut_Destroy(sink);
    // The timed span covers stopping or destroying the files, the mixer and the sink, so a
    // teardown that hangs fails the round.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "round " << round;
  }
}

}  // namespace

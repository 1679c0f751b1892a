// The output engine, the preview and the cross-fade preview on the virtual device: what
// it queued and played (from played.wav), its states, position and levels.
#include <cmath>
#include <cstring>
#include <sstream>

#include <testsupport/signals.h>

#include "device_support.h"

using namespace sonabus_test;

namespace {

constexpr size_t kBufferFrames = 1024;
constexpr size_t kBufferBytes = 4096;
constexpr int16_t kChainMarker = 30000;    // right channel of the ramp chain
constexpr int16_t kHalfMarker = 15000;     // the same at half volume
constexpr size_t kRampPeriod = 16384;

// The chain the preview tests play: left counts frames, right carries a marker that
// tells full from half volume.
std::vector<int16_t> Ramp(size_t frames) {
  return Frames(frames, [](size_t f) { return 2 * (f % kRampPeriod); },
                [](size_t) { return kChainMarker; });
}

// Walks played ramp frames: each must be the chain's next frame, alone (full volume) or
// mixed at half volume with the preview's next frame (its left channel; 0 past its end).
struct RampWalk {
  size_t alone = 0;
  size_t mixed = 0;
  size_t mixedRuns = 0;
  size_t aloneAfterMix = 0;
  std::string error;
};

RampWalk WalkRamp(const std::vector<int16_t>& out, const std::vector<int16_t>& previewLeft) {
  RampWalk walk;
  size_t g = 0;
  bool inMix = false;
  for (size_t f = 0; f < out.size() / 2; ++f) {
    const int chain = static_cast<int>(2 * (f % kRampPeriod));
    const int left = out[2 * f];
    const int right = out[2 * f + 1];
    std::ostringstream where;
    where << "frame " << f << " (left " << left << ", right " << right << ")";
    if (right == kChainMarker) {
      if (left != chain) return walk.error = where.str() + ": chain frame out of order", walk;
      ++walk.alone;
      if (walk.mixedRuns > 0) ++walk.aloneAfterMix;
      inMix = false;
    } else if (right == kHalfMarker) {
      if (!inMix) {
        g = 0;
        ++walk.mixedRuns;
        if (f % kBufferFrames != 0) return walk.error = where.str() + ": mix starts inside a buffer", walk;
      }
      inMix = true;
      const double preview = g < previewLeft.size() ? previewLeft[g] : 0;
      const int expected = static_cast<int>(0.5 * preview + 0.5 * chain);
      if (left != expected) {
        return walk.error = where.str() + ": expected half-volume mix " + std::to_string(expected), walk;
      }
      ++g;
      ++walk.mixed;
    } else {
      return walk.error = where.str() + ": neither the chain nor the mix", walk;
    }
  }
  return walk;
}

std::vector<int16_t> LeftOf(const std::vector<int16_t>& stereo) {
  std::vector<int16_t> left(stereo.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
  return left;
}

int g_errors = 0;
void CountError(int32_t) { ++g_errors; }

}  // namespace

class OutputEngineTest : public DeviceTest {};

TEST_F(OutputEngineTest, DevicesAreListedByNumber) {
  EXPECT_EQ(WaveOut_GetNumDevices(), 1);
  char name[32];
  ASSERT_EQ(WaveOut_GetDeviceName(0, name), 1);
  EXPECT_STREQ(name, "Virtual");
  EXPECT_EQ(WaveOut_GetDeviceName(-1, name), 1) << "the default device";
  EXPECT_EQ(WaveOut_GetDeviceName(4, name), 0);
  EXPECT_EQ(WaveOut_GetDeviceName(0, nullptr), 0);
}

TEST_F(OutputEngineTest, ConnectNeedsASourceAndADevice) {
  SonabusHandle src = Source(Ramp(4096));
  EXPECT_EQ(WaveOut_Play(), 0) << "not connected";
  EXPECT_EQ(WaveOut_Connect(nullptr, 0), 0);
  EXPECT_EQ(WaveOut_Connect(src, 7), 0) << "no such device";
  EXPECT_EQ(WaveOut_Play(), 0);
  EXPECT_EQ(WaveOut_SetErrorCallback(nullptr), 0);
  EXPECT_EQ(WaveOut_SetErrorCallback(CountError), 1);
  EXPECT_EQ(WaveOut_Connect(src, -1), 1);
  EXPECT_EQ(WaveOut_GetState(), 0);
  EXPECT_EQ(WaveOut_Disconnect(), 1);
  EXPECT_EQ(WaveOut_Disconnect(), 1) << "again: nothing to do";
  EXPECT_EQ(g_errors, 0);
}

// 10 x 4096 bytes, then empty reads: 11 buffers go out (the eleventh with what the empty
// read left in it, which is silence, not the buffer's earlier sound) and, with too few
// buffers for the drain count to run out, the state stays playing until stopped.
TEST_F(OutputEngineTest, TenBuffersThenNothingQueuesElevenAndKeepsPlaying) {
  // A first play through the same buffers leaves sound in all of them.
  const auto earlier = testsupport::Noise(2, 2, 35 * kBufferFrames + 10, 0.5);
  const auto sound = testsupport::Noise(3, 2, 10 * kBufferFrames, 0.5);
  const std::string tenBuffers = WriteCd("ten.wav", sound);
  SonabusHandle src = Source(earlier);
  PlayedSound played;
  ASSERT_EQ(WaveOut_Connect(src, 0), 1);
  ASSERT_EQ(WaveOut_Play(), 1);
  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetState() == 0; }));

  ASSERT_EQ(WaveFile_LoadFile(src, tenBuffers.c_str()), 1);
  ASSERT_EQ(WaveOut_Play(), 1);
  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetPosition(2) >= 11 * kBufferFrames; }))
      << "position " << WaveOut_GetPosition(2);
  std::this_thread::sleep_for(200ms);  // 1.4 s of device time: longer than the ring
  EXPECT_EQ(WaveOut_GetState(), 2);
  EXPECT_EQ(WaveOut_GetPosition(2), 11 * kBufferFrames) << "nothing after the eleventh";
  EXPECT_EQ(WaveOut_Stop(), 1);
  EXPECT_EQ(WaveOut_GetState(), 0);
  WaveOut_Disconnect();
  auto out = played.Samples();
  ASSERT_EQ(out.size() * 2, (36 + 11) * kBufferBytes);
  out.erase(out.begin(), out.begin() + 36 * 2 * kBufferFrames);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + static_cast<long>(sound.size())), sound);
  EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(sound.size()), out.end(),
                          [](int16_t s) { return s == 0; }))
      << "the eleventh buffer sounded its earlier contents again";
}

// 100 x 4096 + 100 bytes: the ring refills through the callback; the buffer that got 100
// bytes goes out at full length and playback stops once it has sounded.
TEST_F(OutputEngineTest, ShortLastBufferIsPlayedWholeThenPlaybackStops) {
  const auto sound = testsupport::Noise(4, 2, 100 * kBufferFrames + 25, 0.5);
  PlayedSound played;
  ASSERT_EQ(WaveOut_Connect(Source(sound), 0), 1);
  ASSERT_EQ(WaveOut_Play(), 1);
  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetState() == 0; })) << "never stopped";
  WaveOut_Disconnect();
  const auto out = played.Samples();
  ASSERT_EQ(out.size() * 2, 101 * kBufferBytes) << "101 whole buffers";
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + static_cast<long>(sound.size())), sound);
}

// The same end inside the first fill: a source shorter than the ring that ends with a
// short read stops after its last buffer too.
TEST_F(OutputEngineTest, SourceShorterThanTheRingStopsAfterItsLastBuffer) {
  const auto sound = testsupport::Noise(5, 2, 5 * kBufferFrames + 300, 0.5);
  PlayedSound played;
  ASSERT_EQ(WaveOut_Connect(Source(sound), 0), 1);
  ASSERT_EQ(WaveOut_Play(), 1);
  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetState() == 0; })) << "never stopped";
  WaveOut_Disconnect();
  const auto out = played.Samples();
  ASSERT_EQ(out.size() * 2, 6 * kBufferBytes);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + static_cast<long>(sound.size())), sound);
}

TEST_F(OutputEngineTest, PlayOnlyFromStoppedAndPositionInEveryUnit) {
  // Every frame tells its own number: left the low 15 bits, right the rest.
  const auto counting = Frames(10 * 44100, [](size_t f) { return f % 32768; },
                               [](size_t f) { return f / 32768; });
  PlayedSound played;
  ASSERT_EQ(WaveOut_Connect(Source(counting), 0), 1);
  EXPECT_EQ(WaveOut_GetPosition(1), 0u);
  ASSERT_EQ(WaveOut_Play(), 1);
  EXPECT_EQ(WaveOut_Play(), 0) << "while playing";
  EXPECT_EQ(WaveOut_GetState(), 2);

  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetPosition(2) >= 44100; }));
  EXPECT_EQ(WaveOut_Pause(), 1);
  EXPECT_EQ(WaveOut_GetState(), 1);
  EXPECT_EQ(WaveOut_Play(), 0) << "while paused";
  EXPECT_EQ(WaveOut_GetState(), 1);
  const uint32_t frames = WaveOut_GetPosition(2);
  EXPECT_GE(frames, 44100u);
  EXPECT_LT(frames, 5 * 44100u) << "the pause took hold";
  EXPECT_EQ(WaveOut_GetPosition(1), uint64_t{frames} * 1000 / 44100);
  EXPECT_GE(WaveOut_GetPosition(1), 1000u) << "44100 frames are 1000 ms";
  EXPECT_EQ(WaveOut_GetPosition(4), frames * 4);
  EXPECT_EQ(WaveOut_GetPosition(3), 0u) << "no such unit";
  EXPECT_EQ(WaveOut_GetPosition(0), 0u);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(WaveOut_GetPosition(2), frames) << "paused: the position holds";

  EXPECT_EQ(WaveOut_Resume(), 1);
  EXPECT_EQ(WaveOut_GetState(), 2);
  ASSERT_TRUE(WaitUntil([&] { return WaveOut_GetPosition(2) > frames + 44100; }));
  EXPECT_EQ(WaveOut_Stop(), 1);
  EXPECT_EQ(WaveOut_GetPosition(2), 0u) << "a stop resets the position";
  EXPECT_EQ(WaveOut_Pause(), 1);
  EXPECT_EQ(WaveOut_GetState(), 0) << "pausing a stopped engine leaves it stopped";
  EXPECT_EQ(WaveOut_Resume(), 1);
  EXPECT_EQ(WaveOut_GetState(), 0) << "resuming a stopped engine leaves it stopped";

  // Play again starts from the beginning of the chain.
  ASSERT_EQ(WaveOut_Play(), 1);
  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetPosition(2) >= 10000; }));
  WaveOut_Disconnect();
  const auto out = played.Samples();
  auto number = [&](size_t f) { return out[2 * f] + 32768 * out[2 * f + 1]; };
  size_t restart = 0;
  while (2 * restart < out.size() && number(restart) == static_cast<int>(restart)) ++restart;
  EXPECT_GE(restart, 2 * 44100u) << "the first play ran in order through the pause";
  ASSERT_GE(out.size() / 2, restart + 10000);
  for (size_t f = restart; f < out.size() / 2; ++f)
    ASSERT_EQ(number(f), static_cast<int>(f - restart)) << "second play, frame " << f - restart;
}

// The levels are the peaks of the buffer now sounding, each channel on its own, with
// -32768 reported as 32767.
TEST_F(OutputEngineTest, LevelsArePeaksOfTheSoundingBuffer) {
  struct Case {
    int16_t left;
    int16_t right;
    int32_t levelLeft;
    int32_t levelRight;
  };
  for (const Case c : {Case{12000, -3000, 12000, 3000}, Case{-32768, 5, 32767, 5},
                       Case{0, 32767, 0, 32767}}) {
    SCOPED_TRACE(std::to_string(c.left) + "/" + std::to_string(c.right));
    // The peak sits in every 100th frame; the rest is quieter.
    const auto sound = Frames(
        20 * 44100, [&](size_t f) { return f % 100 == 7 ? c.left : c.left / 4; },
        [&](size_t f) { return f % 100 == 7 ? c.right : c.right / 4; });
    ASSERT_EQ(WaveOut_Connect(Source(sound), 0), 1);
    ASSERT_EQ(WaveOut_Play(), 1);
    EXPECT_TRUE(WaitUntil([&] {
      return WaveOut_GetLevelLeft() == c.levelLeft && WaveOut_GetLevelRight() == c.levelRight;
    })) << "levels " << WaveOut_GetLevelLeft() << "/" << WaveOut_GetLevelRight();
    WaveOut_Disconnect();
  }
}

// A preview over a playing chain: both at half volume from a buffer boundary on, the
// chain going on frame by frame through the preview and after PreviewStop, without a gap.
TEST_F(OutputEngineTest, PreviewMixesAtHalfVolumeAndStopRestoresTheChainWithoutAGap) {
  SonabusHandle chain = Source(Ramp(8 * kRampPeriod));
  ASSERT_EQ(WaveFile_SetParam(chain, 0, 8 * kRampPeriod, 1), 1);  // loops: never runs out
  const auto previewSound = Frames(
      44100 / 2 + 333, [](size_t f) { return static_cast<int>(20000 * std::sin(f * 0.05)); },
      [](size_t) { return 0; });
  const std::string previewFile = WriteCd("preview.wav", previewSound);

  PlayedSound played;
  ASSERT_EQ(WaveOut_Connect(chain, 0), 1);
  ASSERT_EQ(WaveOut_Play(), 1);
  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetPosition(2) >= 20000; }));
  EXPECT_EQ(PreviewGetState(), 0);
  PreviewStart(previewFile.c_str());
  EXPECT_EQ(PreviewGetState(), 1);
  EXPECT_EQ(WaveOut_GetState(), 2);
  ASSERT_TRUE(WaitUntil([] { return PreviewGetState() == 0; })) << "the preview never ran out";
  // Let the preview's last buffers sound, then some of the mixed silence after it.
  const uint32_t at = WaveOut_GetPosition(2);
  ASSERT_TRUE(WaitUntil([&] { return WaveOut_GetPosition(2) >= at + 40 * kBufferFrames; }));
  PreviewStop();
  EXPECT_EQ(WaveOut_GetState(), 2) << "the chain plays on";
  const uint32_t stoppedAt = WaveOut_GetPosition(2);
  // The ring still holds 30 mixed buffers when the chain takes over again.
  ASSERT_TRUE(WaitUntil([&] { return WaveOut_GetPosition(2) >= stoppedAt + 70 * kBufferFrames; }));
  WaveOut_Disconnect();

  const RampWalk walk = WalkRamp(played.Samples(), LeftOf(previewSound));
  EXPECT_EQ(walk.error, "");
  EXPECT_EQ(walk.mixedRuns, 1u);
  EXPECT_GE(walk.mixed, previewSound.size() / 2) << "the whole preview was mixed in";
  EXPECT_GE(walk.alone, 20000u);
  EXPECT_GE(walk.aloneAfterMix, 30 * kBufferFrames) << "the chain alone after PreviewStop";
}

// Previews started and stopped again and again while the chain plays, pauses and
// resumes: the chain is never read twice at once or skipped (its frames stay in order),
// and the device thread never reads a preview that was taken down.
TEST_F(OutputEngineTest, RepeatedPreviewsWhilePausingKeepTheChainInOrder) {
  SonabusHandle chain = Source(Ramp(8 * kRampPeriod));
  ASSERT_EQ(WaveFile_SetParam(chain, 0, 8 * kRampPeriod, 1), 1);
  const auto silence = Frames(3000, [](size_t) { return 0; }, [](size_t) { return 0; });
  const std::string previewFile = WriteCd("silence.wav", silence);

  PlayedSound played;
  ASSERT_EQ(WaveOut_Connect(chain, 0), 1);
  ASSERT_EQ(WaveOut_Play(), 1);
  for (int round = 0; round < 60; ++round) {
    PreviewStart(previewFile.c_str());
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 97 * (round % 11)));
    if (round % 7 == 3) {
      WaveOut_Pause();
      PreviewStart(previewFile.c_str());  // paused: nothing happens
      WaveOut_Resume();
    }
    PreviewGetState();
    PreviewStop();
    EXPECT_EQ(WaveOut_GetState(), 2) << "round " << round;
    std::this_thread::sleep_for(std::chrono::microseconds(300 + 53 * (round % 13)));
  }
  const uint32_t at = WaveOut_GetPosition(2);
  ASSERT_TRUE(WaitUntil([&] { return WaveOut_GetPosition(2) >= at + 70 * kBufferFrames; }));
  WaveOut_Disconnect();
  const RampWalk walk = WalkRamp(played.Samples(), {});
  EXPECT_EQ(walk.error, "");
  EXPECT_GT(walk.mixedRuns, 0u);
  EXPECT_GE(walk.aloneAfterMix, 30 * kBufferFrames);
}

// On a stopped engine the preview plays alone at full volume and ends by itself.
TEST_F(OutputEngineTest, PreviewOnAStoppedEnginePlaysAloneAndStopsItself) {
  const auto sound = testsupport::Noise(8, 2, 3 * kBufferFrames + 10, 0.6);
  const std::string file = WriteCd("alone.wav", sound);
  PlayedSound played;
  ASSERT_EQ(WaveOut_Connect(Source(Ramp(1000)), 0), 1);
  PreviewStart(file.c_str());
  EXPECT_EQ(WaveOut_GetState(), 2);
  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetState() == 0; }));
  EXPECT_EQ(PreviewGetState(), 0);
  PreviewStop();
  EXPECT_EQ(WaveOut_GetState(), 0);
  WaveOut_Disconnect();
  const auto out = played.Samples();
  ASSERT_EQ(out.size() * 2, 4 * kBufferBytes);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + static_cast<long>(sound.size())), sound);
}

// Any format the conversion reads: a 22050 Hz mono tone comes out at 44100 Hz stereo.
TEST_F(OutputEngineTest, PreviewConvertsOtherFormats) {
  const auto tone = testsupport::Tone(1000, 22050, 1, 22050 / 2, 0.5);
  const auto path = dir_ / "mono22k.wav";
  testsupport::WritePcm16Wav(path, 22050, 1, tone);
  PlayedSound played;
  ASSERT_EQ(WaveOut_Connect(Source(Ramp(1000)), 0), 1);
  PreviewStart(path.c_str());
  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetState() == 0; }));
  PreviewStop();
  WaveOut_Disconnect();
  const auto out = played.Samples();
  const size_t frames = out.size() / 2;
  EXPECT_GE(frames, 2 * tone.size() - 64);
  EXPECT_LT(frames, 2 * tone.size() + 2 * kBufferFrames);
  for (uint16_t channel : {0, 1}) {
    EXPECT_NEAR(testsupport::EstimateFrequency(out, 2, channel, 44100), 1000, 5);
    EXPECT_NEAR(testsupport::ToneAmplitude(out, 2, channel, 44100, 1000), 0.5, 0.05);
  }
}

TEST_F(OutputEngineTest, PreviewGivesUpSilently) {
  const auto garbage = dir_ / "garbage.wav";
  testsupport::WriteFileBytes(garbage, testsupport::Bytes(5000, 0x55));
  const auto cd = WriteCd("cd.wav", Ramp(5000));

  // Not connected: nothing to play on.
  PreviewStart(cd.c_str());
  EXPECT_EQ(PreviewGetState(), 0);
  EXPECT_EQ(WaveOut_GetState(), 0);

  ASSERT_EQ(WaveOut_Connect(Source(Ramp(100 * 1024)), 0), 1);
  for (const char* file : {garbage.c_str(), "missing.wav", static_cast<const char*>(nullptr)}) {
    PreviewStart(file);
    EXPECT_EQ(PreviewGetState(), 0) << (file ? file : "null");
    EXPECT_EQ(WaveOut_GetState(), 0);
  }
  // Paused: nothing happens.
  ASSERT_EQ(WaveOut_Play(), 1);
  WaveOut_Pause();
  PreviewStart(cd.c_str());
  EXPECT_EQ(PreviewGetState(), 0);
  EXPECT_EQ(WaveOut_GetState(), 1);
  PreviewStop();
  EXPECT_EQ(WaveOut_GetState(), 1) << "PreviewStop without a preview changes nothing";
}

// WaveXFade_Preview plays exactly the cross-fade block, then stops by itself.
TEST_F(OutputEngineTest, CrossFadePreviewPlaysTheLinearFade) {
  const auto a = testsupport::Noise(21, 2, 3 * 44100, 0.7);
  const auto b = testsupport::StereoTones(440, 660, 44100, 2 * 44100 + 500, 0.8);
  const std::string first = WriteCd("first.wav", a);
  const std::string second = WriteCd("second.wav", b);
  PlayedSound played;
  EXPECT_EQ(WaveXFade_Preview(first.c_str(), second.c_str(), 0, 0), 0);
  EXPECT_EQ(WaveXFade_Preview(first.c_str(), second.c_str(), 4, 0), 0) << "longer than the files";
  EXPECT_EQ(WaveXFade_Preview(first.c_str(), "missing.wav", 1, 0), 0);
  ASSERT_EQ(WaveXFade_Preview(first.c_str(), second.c_str(), 2, 0), 1);
  EXPECT_EQ(WaveOut_GetState(), 2);
  ASSERT_TRUE(WaitUntil([] { return WaveOut_GetState() == 0; }));
  EXPECT_EQ(WaveXFade_PreviewStop(), 1);
  EXPECT_EQ(WaveOut_Play(), 0) << "the preview's connection is gone";

  const size_t n = 2 * 44100;
  const size_t skip = a.size() / 2 - n;
  const auto out = played.Samples();
  ASSERT_GE(out.size(), 2 * n);
  for (size_t k = 0; k < n; ++k) {
    const double t = 2.0 * k / (2 * 88200.0);
    for (size_t c = 0; c < 2; ++c) {
      const int expected = static_cast<int>(a[2 * (skip + k) + c] * (1 - t)) +
                           static_cast<int>(b[2 * k + c] * t);
      ASSERT_EQ(out[2 * k + c], expected) << "frame " << k << " channel " << c;
    }
  }
  EXPECT_TRUE(std::all_of(out.begin() + 2 * n, out.end(), [](int16_t s) { return s == 0; }));
}

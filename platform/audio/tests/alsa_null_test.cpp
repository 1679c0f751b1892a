// The ALSA back end on ALSA's "null" device (no card needed): it takes and gives
// sound without pacing, so these tests check correctness, not timing.
#include <gtest/gtest.h>

#include "alsa_device.h"
#include "audio_test_support.h"
#include "streams.h"

namespace {

using namespace audiotest;
namespace detail = velmora::audio::detail;
using velmora::audio::PcmFormat;
using velmora::audio::Result;

// Returns nullptr, and marks the test failed with the reason, when the null device cannot be
// opened. The done callback holds `handBacks` by reference, so `handBacks` must outlive the
// stream. "null" also serves as the device key for the output volume.
std::unique_ptr<velmora::audio::OutputStream> OpenNullOutput(const PcmFormat& format,
                                                             HandBacks& handBacks) {
  Result result = Result::Ok;
  auto device = detail::OpenAlsaPlayback("null", format, &result);
  EXPECT_TRUE(device) << velmora::audio::ResultText(result);
  if (!device) return nullptr;
  return detail::MakeOutputStream(std::move(device), format,
                                  [&handBacks](Buffer* b) { handBacks.Note(b); }, "null");
}

TEST(AlsaNull, PlaysEveryBufferOnceInOrder) {
  for (const PcmFormat format : {PcmFormat{44100, 2, 16}, PcmFormat{8000, 1, 8}}) {
    SCOPED_TRACE(std::to_string(format.bitsPerSample) + " bits");
    std::vector<std::vector<uint8_t>> contents;
    uint64_t frames = 0;
    for (uint32_t i = 0; i < 12; ++i) {
      // Buffer sizes vary from frame counts alone: i=0 gives 1 frame, i=4 gives 3908 and i=6 gives
      // 863.
      const uint32_t n = (i * 977) % 5000 + (i == 4 ? 0 : 1);
      // Seeding with the index gives each buffer different but repeatable contents.
      contents.push_back(RandomBytes(n * format.BytesPerFrame(), i));
      frames += n;
    }
    BufferSet buffers(contents);
    HandBacks handBacks;
    auto stream = OpenNullOutput(format, handBacks);
    ASSERT_TRUE(stream);
    for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
    ASSERT_TRUE(handBacks.WaitFor(buffers.headers.size()));
    // Every buffer comes back exactly once, in the order it was queued.
    EXPECT_EQ(handBacks.Order(), Iota(buffers.headers.size()));
    // The position can never pass the frames actually queued.
    EXPECT_LE(stream->PositionFrames(), frames);
    // Destroying the stream after all the hand-backs must not hand any buffer back a second time.
    stream.reset();
    EXPECT_EQ(handBacks.Count(), buffers.headers.size());
  }
}

TEST(AlsaNull, ResetAndPauseHandBackEverything) {
  // Twenty buffers of 4410 frames (4 bytes per 16-bit stereo frame), 0.1 s each at 44100 Hz.
  BufferSet buffers(std::vector<std::vector<uint8_t>>(20, std::vector<uint8_t>(4 * 4410)));
  HandBacks handBacks;
  auto stream = OpenNullOutput({44100, 2, 16}, handBacks);
  ASSERT_TRUE(stream);
  // Pausing before queuing means nothing plays. Reset must then hand back all 20 in order, leave
  // the position at 0 and keep the stream paused.
  stream->Pause();
  for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
  FinishesWithin(5s, "Reset", [&] { stream->Reset(); });
  EXPECT_EQ(handBacks.Order(), Iota(20));
  EXPECT_EQ(stream->PositionFrames(), 0u);
  EXPECT_TRUE(stream->Paused());
  stream->Restart();
  ASSERT_EQ(stream->Queue(&buffers.headers[0]), Result::Ok);
  // After Restart, a re-queued buffer plays and comes back as the 21st hand-back.
  ASSERT_TRUE(handBacks.WaitFor(21));
}

TEST(AlsaNull, RecordsIntoEveryBufferAndResetStops) {
  const PcmFormat format{44100, 2, 16};
  Result result = Result::Ok;
  auto device = detail::OpenAlsaCapture("null", format, &result);
  ASSERT_TRUE(device) << velmora::audio::ResultText(result);
  HandBacks handBacks;
  auto stream = detail::MakeInputStream(std::move(device), format,
                                        [&handBacks](Buffer* b) { handBacks.Note(b); });
  BufferSet buffers(std::vector<std::vector<uint8_t>>(6, std::vector<uint8_t>(8192, 0x5A)));
  for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
  ASSERT_EQ(stream->Start(), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(6));
  EXPECT_EQ(handBacks.Order(), Iota(6));
  // The null device fills every buffer completely.
  for (uint32_t recorded : handBacks.Recorded()) EXPECT_EQ(recorded, 8192u);

  // Queued after the reset, a buffer waits for the next start.
  FinishesWithin(5s, "Reset", [&] { stream->Reset(); });
  // The stream is stopped by the reset, so this buffer stays queued; the second reset returns it
  // with nothing recorded.
  ASSERT_EQ(stream->Queue(&buffers.headers[0]), Result::Ok);
  FinishesWithin(5s, "Reset", [&] { stream->Reset(); });
  ASSERT_EQ(handBacks.Count(), 7u);
  EXPECT_EQ(handBacks.Recorded()[6], 0u);
}

// Names that lead nowhere fail with a reason, quickly and quietly.
TEST(AlsaNull, MissingDevicesFailCleanly) {
  for (const char* name : {"hw:97,0", "plughw:97,3", "no-such-pcm"}) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStderr();
    Result out = Result::Ok, in = Result::Ok;
    FinishesWithin(5s, "opening a missing device", [&] {
      EXPECT_EQ(detail::OpenAlsaPlayback(name, {}, &out), nullptr);
      EXPECT_EQ(detail::OpenAlsaCapture(name, {}, &in), nullptr);
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "ALSA printed its errors";
    EXPECT_NE(out, Result::Ok);
    EXPECT_NE(in, Result::Ok);
  }
  // The device list and names of the back end do not reach beyond the cards.
  const int count = detail::AlsaDeviceCount(detail::Direction::Playback);
  EXPECT_EQ(detail::AlsaPcmName(detail::Direction::Playback, count), "");
  EXPECT_EQ(detail::AlsaDeviceName(detail::Direction::Playback, count), "");
  EXPECT_EQ(detail::AlsaPcmName(detail::Direction::Capture, velmora::audio::kDefaultDevice),
            "default");
  EXPECT_EQ(detail::OpenAlsaMixer(detail::AlsaMixerCount()), nullptr);
}

}  // namespace

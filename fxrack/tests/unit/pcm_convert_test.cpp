/*
 * Tests the conversion between file PCM and the internal format of interleaved float stereo at
 * 44100 Hz. 8-bit samples are unsigned and centred on 128 with a scale of 128, and 16-bit samples
 * are scaled by 32768. Input at other rates is interpolated linearly at rational positions, and
 * its last frame is held. Output is clipped and mono is the mean of both channels. The frame-count
 * helpers size the buffers, and each helper here checks that the conversion fills its buffer
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/pcm_convert.h"
#include "core/sample_format.h"

namespace velmora::fxrack {
namespace {

std::vector<float> ToInternal(const std::vector<uint8_t>& pcm, const PcmFormat& format) {
  const size_t frames = pcm.size() / format.BlockAlign();
  // The check below requires exactly two floats per written frame, so the buffer must be sized for
  // the converted frame count.
  std::vector<float> out(FloatsFor(static_cast<int64_t>(InternalFramesFor(frames, format.rate))));
  std::vector<float> scratch;
  const size_t written = PcmToInternal(pcm.data(), frames, format, out.data(), scratch);
  EXPECT_EQ(written * 2, out.size());
  return out;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

TEST(PcmConvert, EightBitMono22050DoublesAndDuplicates) {
  std::vector<uint8_t> pcm(100);
  // The input ramps from 28 to 226 in steps of 2.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(28 + 2 * i);
  const std::vector<float> out = ToInternal(pcm, {22050, 1, 8});
  ASSERT_EQ(out.size(), 400u) << "100 frames at 22050 Hz become 200 internal frames";
  for (size_t j = 0; j < 200; ++j) {
    const size_t k = j / 2;
    const double a = (pcm[k] - 128) / 128.0;
    // Odd frames lie halfway to the next input frame, except after the block's last one.
    const double want =
        j % 2 == 0 || k + 1 == pcm.size() ? a : (a + (pcm[k + 1] - 128) / 128.0) / 2;
    EXPECT_NEAR(out[2 * j], want, 1e-6) << "frame " << j;
    EXPECT_EQ(out[2 * j], out[2 * j + 1]) << "mono goes to both channels, frame " << j;
  }
}

TEST(PcmConvert, SixteenBitStereoAtTheInternalRateIsScaledOnly) {
  const std::vector<int16_t> samples = {-32768, 32767, 0, 16384, -1, 1};
  const std::vector<float> out = ToInternal(Pcm16(samples), {44100, 2, 16});
  ASSERT_EQ(out.size(), samples.size());
  // -32768 maps to exactly -1.0 and 16384 to 0.5.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(out[i], samples[i] / 32768.0f);
}

TEST(PcmConvert, OtherRatesInterpolateAtTheRationalPositions) {
  // 48000 -> 44100: g = 300, up = 147, down = 160.
  std::vector<int16_t> ramp(4800);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 6);
  // 4800 input frames times 147 / 160 give 4410 output frames; output frame j sits at input
  // position j * 160 / 147 on a ramp rising 6 per frame.
  const std::vector<float> out = ToInternal(Pcm16(ramp), {48000, 1, 16});
  ASSERT_EQ(out.size(), 2u * 4410);
  for (size_t j = 0; j < 4410; j += 37) {
    const double position = j * 160.0 / 147.0;
    EXPECT_NEAR(out[2 * j], position * 6 / 32768.0, 1e-5) << "frame " << j;
  }
  // 11025 -> 44100: every fourth output frame is an input frame.
  const std::vector<int16_t> steps = {0, 4000, -4000, 8000};
  const std::vector<float> up = ToInternal(Pcm16(steps), {11025, 1, 16});
  ASSERT_EQ(up.size(), 2u * 16);
  // Output frame 1 lies a quarter of the way from 0 to 4000, which is 1000.
  EXPECT_NEAR(up[2 * 1], 1000 / 32768.0, 1e-6);
  // Output frame 6 is halfway between 4000 and -4000.
  EXPECT_NEAR(up[2 * 6], 0.0, 1e-6);
  // Output frame 15 lies past the last input frame at position 3, so it keeps 8000.
  EXPECT_NEAR(up[2 * 15], 8000 / 32768.0, 1e-6) << "the last input frame is held";
}

std::vector<uint8_t> ToPcm(const std::vector<float>& in, const PcmFormat& format) {
  const size_t frames = in.size() / 2;
  std::vector<uint8_t> out(PcmFramesFor(frames, format.rate) * format.BlockAlign());
  std::vector<float> scratch;
  const size_t written = InternalToPcm(in.data(), frames, format, out.data(), scratch);
  EXPECT_EQ(written * format.BlockAlign(), out.size());
  return out;
}

TEST(PcmConvert, OutputIsClippedToTheRangeAndScaled) {
  const std::vector<float> in = {-1.5f, -1.0f, -0.5f, 0.0f, 0.5f, 0.99f, 1.0f, 2.0f};
  const std::vector<uint8_t> out16 = ToPcm(in, {44100, 2, 16});
  std::vector<int16_t> s(in.size());
  std::memcpy(s.data(), out16.data(), out16.size());
  // -1.0 maps to -32768, but positive values clip at 0.99: 0.99 * 32768 is 32440.3, and 1.0 and
  // 2.0 give the same 32440.
  EXPECT_EQ(s, (std::vector<int16_t>{-32768, -32768, -16384, 0, 16384, 32440, 32440, 32440}));

  const std::vector<uint8_t> out8 = ToPcm(in, {44100, 2, 8});
  // Values clip to 0 and 255, and 0.5 gives 128 + 64 = 192.
  EXPECT_EQ(out8, (std::vector<uint8_t>{0, 0, 64, 128, 192, 255, 255, 255}));

  // Mono is the mean of both channels.
  const std::vector<float> stereo = {0.5f, -0.5f, 0.5f, 0.25f};
  const std::vector<uint8_t> mono = ToPcm(stereo, {44100, 1, 16});
  std::vector<int16_t> m(2);
  std::memcpy(m.data(), mono.data(), mono.size());
  // The means are (0.5 - 0.5) / 2 = 0 and (0.5 + 0.25) / 2 = 0.375, and 0.375 * 32768 = 12288.
  EXPECT_EQ(m, (std::vector<int16_t>{0, 12288}));
}

TEST(PcmConvert, OutputToALowerRateTakesEveryOtherFrame) {
  std::vector<float> in(2 * 200);
  for (size_t j = 0; j < 200; ++j) in[2 * j] = in[2 * j + 1] = static_cast<float>(j) / 400.0f;
  const std::vector<uint8_t> out = ToPcm(in, {22050, 2, 16});
  // 200 internal frames become 100 frames of 4 bytes at 22050 Hz.
  ASSERT_EQ(out.size(), 100u * 4);
  std::vector<int16_t> s(200);
  std::memcpy(s.data(), out.data(), out.size());
  for (size_t j = 0; j < 100; ++j)
    EXPECT_EQ(s[2 * j], static_cast<int16_t>(std::lround(2.0 * j / 400.0 * 32768))) << j;
}

TEST(PcmConvert, FrameCountsBetweenRatesTruncate) {
  EXPECT_EQ(InternalFramesFor(22050, 22050), 44100u);
  // 1102 frames at 11025 Hz times 4 give 4408.
  EXPECT_EQ(InternalFramesFor(1102, 11025), 4408u);
  EXPECT_EQ(PcmFramesFor(4410, 48000), 4800u);
  // 3 * 22050 / 44100 = 1.5, which truncates to 1.
  EXPECT_EQ(PcmFramesFor(3, 22050), 1u);
}

}  // namespace
}  // namespace velmora::fxrack

/*
 * Unit tests for the DSP helpers: in-place constant arithmetic, buffer add, zero and copy,
 * threshold and clip, conversion between float and 8- or 16-bit integer samples, stereo
 * interleaving, min and max, and the FIR filter. The FIR tests compare FirFilter with Convolve, a
 * direct convolution in double precision. They also check that the filter's delay line carries
 * over from block to block, survives SetTaps and is cleared by Reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "dsp/primitives.h"

namespace velmora::fxrack::dsp {
namespace {

// Each step works on the result of the step before, so the expected vectors chain: the first
// element goes 1+1=2, then 2-0.5=1.5, then 1.5*2=3. Add accumulates its first buffer into its
// second, so d changes and v does not. Zero and Copy touch only the count they are given, which
// leaves d[3] and then d[2..3] as they were.
TEST(Primitives, ConstantArithmeticAndAddWorkInPlace) {
  std::vector<float> v = {1, -2, 3.5f, 0};
  AddConstant(1.0f, v.data(), v.size());
  EXPECT_EQ(v, (std::vector<float>{2, -1, 4.5f, 1}));
  SubtractConstant(0.5f, v.data(), v.size());
  EXPECT_EQ(v, (std::vector<float>{1.5f, -1.5f, 4, 0.5f}));
  MultiplyConstant(2.0f, v.data(), v.size());
  EXPECT_EQ(v, (std::vector<float>{3, -3, 8, 1}));
  std::vector<float> d = {1, 1, 1, 1};
  Add(v.data(), d.data(), d.size());
  EXPECT_EQ(d, (std::vector<float>{4, -2, 9, 2}));
  Zero(d.data(), 3);
  EXPECT_EQ(d, (std::vector<float>{0, 0, 0, 2}));
  Copy(v.data(), d.data(), 2);
  EXPECT_EQ(d, (std::vector<float>{3, -3, 0, 2}));
}

// kAbove replaces values greater than the limit with the limit, so 0.5 stays and 0.99, 1 and 3
// become 0.5. kBelow replaces values less than the limit, so 0 stays and the negatives become 0.
// As expected here, Clip bounds the values to -1 below and 0.99 above.
TEST(Primitives, ThresholdAndClip) {
  std::vector<float> v = {-2, -1, -0.5f, 0, 0.5f, 0.99f, 1, 3};
  std::vector<float> above = v;
  Threshold(above.data(), above.size(), 0.5f, Relation::kAbove);
  EXPECT_EQ(above, (std::vector<float>{-2, -1, -0.5f, 0, 0.5f, 0.5f, 0.5f, 0.5f}));
  std::vector<float> below = v;
  Threshold(below.data(), below.size(), 0.0f, Relation::kBelow);
  EXPECT_EQ(below, (std::vector<float>{0, 0, 0, 0, 0.5f, 0.99f, 1, 3}));
  Clip(v.data(), v.size());
  EXPECT_EQ(v, (std::vector<float>{-1, -1, -0.5f, 0, 0.5f, 0.99f, 0.99f, 0.99f}));
}

// Integer to float keeps the raw integer values and does not scale them to ±1. 8-bit bytes read as
// unsigned 0..255 and 16-bit samples read as signed.
TEST(Primitives, IntegerConversionsKeepTheSampleWidthsMeaning) {
  const uint8_t bytes8[] = {0, 128, 255};
  float f8[3];
  IntToFloat(bytes8, f8, 3, 8);
  EXPECT_EQ(f8[0], 0.0f);
  EXPECT_EQ(f8[1], 128.0f);
  EXPECT_EQ(f8[2], 255.0f);

  const int16_t s16[] = {-32768, -1, 0, 32767};
  float f16[4];
  // The 16-bit samples are passed as their bytes in host order through reinterpret_cast.
  IntToFloat(reinterpret_cast<const uint8_t*>(s16), f16, 4, 16);
  EXPECT_EQ(f16[0], -32768.0f);
  EXPECT_EQ(f16[1], -1.0f);
  EXPECT_EQ(f16[3], 32767.0f);

  // Rounded to nearest; values outside the range saturate instead of wrapping.
  const float in16[] = {-40000, -32768, -0.6f, 0.4f, 1.5f, 32440.32f, 40000};
  int16_t out16[7];
  FloatToInt(in16, reinterpret_cast<uint8_t*>(out16), 7, 16);
  // Traced through the inputs: -0.6 gives -1, 0.4 gives 0, 1.5 gives 2, and 32440.32 gives 32440.
  // The values -40000 and 40000 pin to -32768 and 32767.
  const int16_t want16[] = {-32768, -32768, -1, 0, 2, 32440, 32767};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out16[i], want16[i]) << "value " << in16[i];

  const float in8[] = {-5, 0, 127.6f, 254.72f, 300};
  uint8_t out8[5];
  FloatToInt(in8, out8, 5, 8);
  // 8-bit output is unsigned, so it saturates at 0 and 255. -5 gives 0, 127.6 rounds up to 128,
  // 254.72 gives 255, and 300 clamps to 255.
  const uint8_t want8[] = {0, 0, 128, 255, 255};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out8[i], want8[i]) << "value " << in8[i];
}

// frames is interleaved L,R,L,R. SplitStereo and JoinStereo are each other's inverse, and LeftOf
// and RightOf pull out one channel of the same layout.
TEST(Primitives, StereoSplitJoinAndChannels) {
  const std::vector<float> frames = {1, -1, 2, -2, 3, -3};
  std::vector<float> left(3), right(3), joined(6), one(3);
  SplitStereo(frames.data(), left.data(), right.data(), 3);
  EXPECT_EQ(left, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(right, (std::vector<float>{-1, -2, -3}));
  JoinStereo(left.data(), right.data(), joined.data(), 3);
  EXPECT_EQ(joined, frames);
  LeftOf(frames.data(), one.data(), 3);
  EXPECT_EQ(one, left);
  RightOf(frames.data(), one.data(), 3);
  EXPECT_EQ(one, right);
}

TEST(Primitives, MinAndMax) {
  const std::vector<float> v = {0.25f, -0.75f, 0.5f, -0.1f};
  EXPECT_EQ(Min(v.data(), v.size()), -0.75f);
  EXPECT_EQ(Max(v.data(), v.size()), 0.5f);
  // With a count of 0 both functions return 0, not the first element.
  EXPECT_EQ(Min(v.data(), 0), 0.0f);
  EXPECT_EQ(Max(v.data(), 0), 0.0f);
}

// y[n] = sum taps[k] x[n-k] over the whole signal at once, in double precision.
std::vector<float> Convolve(const std::vector<float>& taps, const std::vector<float>& x) {
  // The output has the length of the input, so the convolution tail past the end of x is dropped.
  // Skipping k > n amounts to a delay line that starts at zero.
  std::vector<float> y(x.size());
  for (size_t n = 0; n < x.size(); ++n) {
    double sum = 0;
    // Each tap is widened to double before multiplying, so the reference rounds less than the
    // float filter. The 1e-5 tolerance below covers the difference.
    for (size_t k = 0; k < taps.size() && k <= n; ++k) sum += double{taps[k]} * x[n - k];
    y[n] = static_cast<float>(sum);
  }
  return y;
}

// Blocks of 1+7+256+1000+1736 = 3000 samples split the signal. The 800-tap filter is longer than
// the first three blocks together, so its output is right only if the history carries across block
// boundaries.
TEST(Primitives, FirCarriesItsDelayLineAcrossBlocksOfAnySize) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (size_t tapCount : {1u, 5u, 8u, 13u, 800u}) {
    std::vector<float> taps(tapCount), x(3000);
    // Dividing each tap by tapCount keeps the output within about ±1 even with 800 taps, which
    // keeps the absolute tolerance meaningful.
    for (float& t : taps) t = value(random) / static_cast<float>(tapCount);
    for (float& s : x) s = value(random);
    const std::vector<float> want = Convolve(taps, x);

    FirFilter filter(taps.data(), taps.size());
    std::vector<float> got(x.size());
    size_t at = 0;
    for (size_t block : {1u, 7u, 256u, 1000u, 1736u}) {
      // In place, as the effects use it.
      Copy(x.data() + at, got.data() + at, block);
      filter.Filter(got.data() + at, got.data() + at, block);
      at += block;
    }
    ASSERT_EQ(at, x.size());
    for (size_t n = 0; n < x.size(); ++n)
      ASSERT_NEAR(got[n], want[n], 1e-5) << tapCount << " taps, sample " << n;
  }
}

// Identity taps pass the input unchanged. With {0,0,1}, y[n]=x[n-2]. The block {4,5,6} therefore
// yields {2,3,4}, drawing 2 and 3 from the kept history. After Reset that history is zero, so the
// block {7,8,9} yields only 7, at index 2.
TEST(Primitives, FirNewTapsKeepTheDelayLineAndResetClearsIt) {
  const std::vector<float> identity = {1, 0, 0};
  const std::vector<float> delayTwo = {0, 0, 1};
  FirFilter filter(identity.data(), 3);
  std::vector<float> block = {1, 2, 3};
  filter.Filter(block.data(), block.data(), 3);
  EXPECT_EQ(block, (std::vector<float>{1, 2, 3}));
  filter.SetTaps(delayTwo.data());
  std::vector<float> next = {4, 5, 6};
  filter.Filter(next.data(), next.data(), 3);
  EXPECT_EQ(next, (std::vector<float>{2, 3, 4})) << "the inputs 2 and 3 of the last block";
  filter.Reset();
  std::vector<float> after = {7, 8, 9};
  filter.Filter(after.data(), after.data(), 3);
  EXPECT_EQ(after, (std::vector<float>{0, 0, 7}));
}

}  // namespace
}  // namespace velmora::fxrack::dsp

// Vector routines every object builds on: plain loops over 32-bit floats that the
// compiler vectorises. Stereo frames are interleaved pairs (left, right).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::fxrack::dsp {

void Zero(float* v, size_t n);
void Copy(const float* source, float* destination, size_t n);
// Every element plus, minus or times `c`, in place.
void AddConstant(float c, float* v, size_t n);
void SubtractConstant(float c, float* v, size_t n);
void MultiplyConstant(float c, float* v, size_t n);
// destination[i] += source[i].
void Add(const float* source, float* destination, size_t n);

enum class Relation { kBelow = 0, kAbove = 1 };
// kAbove: elements above `level` become `level`; kBelow: elements below it become it.
void Threshold(float* v, size_t n, float level, Relation relation);

// The output range: 0.99 at the top, -1.0 at the bottom, so that 16-bit and 8-bit
// scaling keep every value inside the integer range.
inline constexpr float kClipHigh = 0.99f;
inline constexpr float kClipLow = -1.0f;
void Clip(float* v, size_t n);

// Integer samples to floats, unscaled: 8-bit as unsigned 0..255, 16-bit as signed.
void IntToFloat(const uint8_t* samples, float* out, size_t count, int bits);
// Floats already scaled into the integer range to 8-bit (unsigned) or 16-bit (signed,
// little-endian) samples, rounded to nearest; values outside the range saturate.
void FloatToInt(const float* in, uint8_t* samples, size_t count, int bits);

// Stereo frames to a left and a right array and back; one channel of stereo frames.
void SplitStereo(const float* frames, float* left, float* right, size_t count);
void JoinStereo(const float* left, const float* right, float* frames, size_t count);
void LeftOf(const float* frames, float* destination, size_t count);
void RightOf(const float* frames, float* destination, size_t count);

// Smallest and largest element; 0 for an empty vector.
float Min(const float* v, size_t n);
float Max(const float* v, size_t n);

// A direct-form FIR filter on one channel whose delay line carries over from block to
// block: y[n] = sum over k of taps[k] * x[n - k].
class FirFilter {
 public:
  FirFilter(const float* taps, size_t count);
  // Replaces the taps (same count) and keeps the delay line.
  void SetTaps(const float* taps);
  // Clears the delay line.
  void Reset();
  // Filters `n` samples; source and destination may be the same array.
  void Filter(const float* source, float* destination, size_t n);
  size_t TapCount() const { return taps_.size(); }

 private:
  std::vector<float> taps_;     // reversed, so the inner loop runs forward over both
  std::vector<float> history_;  // the last TapCount() - 1 inputs, oldest first
  std::vector<float> work_;     // history followed by the block
};

}  // namespace velmora::fxrack::dsp

/*
 * Implements the vector routines as plain element loops, plus a block FIR filter. Integer
 * conversion is unscaled and leaves scaling to the callers. Clip bounds values to
 * kClipLow..kClipHigh through two Threshold passes. The FIR filter keeps its last taps-minus-one
 * inputs between blocks: it builds a work array of that history followed by the new block, runs
 * the reversed taps forward over it, and copies the tail back as the next history.
 */
#include "dsp/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::fxrack::dsp {

void Zero(float* v, size_t n) { std::fill(v, v + n, 0.0f); }

void Copy(const float* source, float* destination, size_t n) {
  // memmove allows the ranges to overlap. With n equal to zero, pointers that may be null never
  // reach it.
  if (n) std::memmove(destination, source, n * sizeof(float));
}

void AddConstant(float c, float* v, size_t n) {
  for (size_t i = 0; i < n; ++i) v[i] += c;
}

void SubtractConstant(float c, float* v, size_t n) {
  for (size_t i = 0; i < n; ++i) v[i] -= c;
}

void MultiplyConstant(float c, float* v, size_t n) {
  for (size_t i = 0; i < n; ++i) v[i] *= c;
}

void Add(const float* source, float* destination, size_t n) {
  for (size_t i = 0; i < n; ++i) destination[i] += source[i];
}

void Threshold(float* v, size_t n, float level, Relation relation) {
  if (relation == Relation::kAbove) {
    // A NaN compares false, so it passes through both branches unchanged.
    for (size_t i = 0; i < n; ++i) v[i] = v[i] > level ? level : v[i];
  } else {
    for (size_t i = 0; i < n; ++i) v[i] = v[i] < level ? level : v[i];
  }
}

void Clip(float* v, size_t n) {
  Threshold(v, n, kClipHigh, Relation::kAbove);
  Threshold(v, n, kClipLow, Relation::kBelow);
}

void IntToFloat(const uint8_t* samples, float* out, size_t count, int bits) {
  if (bits == 8) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(samples[i]);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    int16_t s;
    // memcpy reads each sample without assuming that the byte buffer is aligned for int16_t.
    std::memcpy(&s, samples + 2 * i, sizeof s);
    out[i] = static_cast<float>(s);
  }
}

void FloatToInt(const float* in, uint8_t* samples, size_t count, int bits) {
  if (bits == 8) {
    for (size_t i = 0; i < count; ++i) {
      const float v = std::nearbyint(in[i]);
      // Rounding uses the current mode, to nearest by default, so 254.6 becomes 255 and -3 becomes
      // 0. A NaN fails both tests and becomes 0.
      samples[i] = static_cast<uint8_t>(v >= 255.0f ? 255.0f : (v > 0.0f ? v : 0.0f));
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const float v = std::nearbyint(in[i]);
    // A value that is not a number becomes silence (the 8-bit form above gives it 0).
    const int16_t s = std::isnan(v) ? int16_t{0}
                                    : static_cast<int16_t>(v >= 32767.0f    ? 32767.0f
                                                           : v <= -32768.0f ? -32768.0f
                                                                            : v);
    std::memcpy(samples + 2 * i, &s, sizeof s);
  }
}

void SplitStereo(const float* frames, float* left, float* right, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    left[i] = frames[2 * i];
    right[i] = frames[2 * i + 1];
  }
}

void JoinStereo(const float* left, const float* right, float* frames, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    frames[2 * i] = left[i];
    frames[2 * i + 1] = right[i];
  }
}

void LeftOf(const float* frames, float* destination, size_t count) {
  for (size_t i = 0; i < count; ++i) destination[i] = frames[2 * i];
}

void RightOf(const float* frames, float* destination, size_t count) {
  for (size_t i = 0; i < count; ++i) destination[i] = frames[2 * i + 1];
}

float Min(const float* v, size_t n) {
  // An empty vector returns 0 instead of reading v[0].
  if (n == 0) return 0.0f;
  float m = v[0];
  for (size_t i = 1; i < n; ++i) m = v[i] < m ? v[i] : m;
  return m;
}

float Max(const float* v, size_t n) {
  if (n == 0) return 0.0f;
  float m = v[0];
  for (size_t i = 1; i < n; ++i) m = v[i] > m ? v[i] : m;
  return m;
}

FirFilter::FirFilter(const float* taps, size_t count)
    : taps_(count), history_(count ? count - 1 : 0, 0.0f) {
  SetTaps(taps);
}

void FirFilter::SetTaps(const float* taps) {
  // With taps {a, b, c} stored as {c, b, a}, output i is c*work[i] + b*work[i+1] + a*work[i+2].
  // Here work[i+2] is the newest input, so a multiplies x[n], as the formula needs.
  std::reverse_copy(taps, taps + taps_.size(), taps_.begin());
}

void FirFilter::Reset() { std::fill(history_.begin(), history_.end(), 0.0f); }

void FirFilter::Filter(const float* source, float* destination, size_t n) {
  const size_t taps = taps_.size();
  // With no taps, the sum is empty and the output is silence.
  if (taps == 0) {
    Zero(destination, n);
    return;
  }
  const size_t keep = history_.size();
  work_.resize(keep + n);
  std::copy(history_.begin(), history_.end(), work_.begin());
  // The whole block is copied into work_ before any output is written, which is why source and
  // destination may be the same array.
  std::copy(source, source + n, work_.begin() + static_cast<std::ptrdiff_t>(keep));
  // Output i sees the inputs work_[i .. i + taps - 1], the newest last.
  for (size_t i = 0; i < n; ++i) {
    const float* x = work_.data() + i;
    // Eight independent partial sums let the compiler use vector lanes without
    // reordering any single sum.
    float lane[8] = {};
    size_t k = 0;
    for (; k + 8 <= taps; k += 8) {
      for (size_t j = 0; j < 8; ++j) lane[j] += taps_[k + j] * x[k + j];
    }
    // The lanes are added in pairs, so the result does not depend on the order in which the vector
    // lanes finish.
    float sum = ((lane[0] + lane[1]) + (lane[2] + lane[3])) +
                ((lane[4] + lane[5]) + (lane[6] + lane[7]));
    // When taps is not a multiple of eight, the leftover taps are added one at a time, for example
    // 3 of 19.
    for (; k < taps; ++k) sum += taps_[k] * x[k];
    destination[i] = sum;
  }
  // The last `keep` values of work_ are the newest inputs and become the next block's history.
  // When n is smaller than keep, they include part of the old history.
  std::copy(work_.end() - static_cast<std::ptrdiff_t>(keep), work_.end(), history_.begin());
}

}  // namespace velmora::fxrack::dsp

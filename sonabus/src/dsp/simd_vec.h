// Small wrappers over the x86 vector registers, so that a kernel is written once and
// compiled twice: for SSE2 (F4, four floats) and for AVX2 with FMA (F8, eight floats, and
// F4 with fused multiply-add). A kernel file defines SONABUS_KERNEL_AVX2 (or not) before
// including this header. Everything here has internal linkage and carries the target
// attribute itself, so the AVX2 compilation never leaks into code the baseline runs.
#pragma once

#include <immintrin.h>

#include <cstdint>

#ifdef SONABUS_KERNEL_AVX2
#define SONABUS_TARGET __attribute__((target("avx2,fma")))
#else
#define SONABUS_TARGET
#endif
// Forced inlining keeps the wrappers free; the target attribute must match the caller's.
#define SONABUS_VEC SONABUS_TARGET inline __attribute__((always_inline))

namespace {

struct F4 {
  static constexpr int kLanes = 4;
  __m128 v;
  SONABUS_VEC static F4 Load(const float* p) { return {_mm_loadu_ps(p)}; }
  SONABUS_VEC static F4 Splat(float x) { return {_mm_set1_ps(x)}; }
  SONABUS_VEC static F4 Zero() { return {_mm_setzero_ps()}; }
  SONABUS_VEC void Store(float* p) const { _mm_storeu_ps(p, v); }
};

SONABUS_VEC F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
SONABUS_VEC F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
SONABUS_VEC F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
SONABUS_VEC F4 operator-(F4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
// a * b + c: fused (one rounding) with FMA, else a multiply and an add.
SONABUS_VEC F4 MulAdd(F4 a, F4 b, F4 c) {
#ifdef SONABUS_KERNEL_AVX2
  return {_mm_fmadd_ps(a.v, b.v, c.v)};
#else
  return {_mm_add_ps(_mm_mul_ps(a.v, b.v), c.v)};
#endif
}
SONABUS_VEC F4 Reverse(F4 a) { return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(0, 1, 2, 3))}; }

// Rounds to the nearest integer (ties to even, the processor's default mode) and
// saturates to 16 bits; NaN becomes -32768, as in the scalar form.
SONABUS_VEC __m128i RoundToInt32Clamped(F4 a) {
  __m128 x = _mm_max_ps(a.v, _mm_set1_ps(-32768.0f));
  x = _mm_min_ps(x, _mm_set1_ps(32767.0f));
  return _mm_cvtps_epi32(x);
}

#ifdef SONABUS_KERNEL_AVX2
struct F8 {
  static constexpr int kLanes = 8;
  __m256 v;
  SONABUS_VEC static F8 Load(const float* p) { return {_mm256_loadu_ps(p)}; }
  SONABUS_VEC static F8 Splat(float x) { return {_mm256_set1_ps(x)}; }
  SONABUS_VEC static F8 Zero() { return {_mm256_setzero_ps()}; }
  SONABUS_VEC void Store(float* p) const { _mm256_storeu_ps(p, v); }
};

SONABUS_VEC F8 operator+(F8 a, F8 b) { return {_mm256_add_ps(a.v, b.v)}; }
SONABUS_VEC F8 operator-(F8 a, F8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
SONABUS_VEC F8 operator*(F8 a, F8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
SONABUS_VEC F8 operator-(F8 a) { return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))}; }
SONABUS_VEC F8 MulAdd(F8 a, F8 b, F8 c) { return {_mm256_fmadd_ps(a.v, b.v, c.v)}; }
#endif

}  // namespace

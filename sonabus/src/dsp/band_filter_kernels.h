// The dot products of the band filter in scalar, SSE2 and AVX2+FMA forms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/simd_level.h"

namespace velmora::sonabus::band_filter {

// out[i] = 16-bit sample (clamped, truncated toward zero) of
//   sum over j < taps of coefficients[j] * window[i + j]  +  direct * window[i + taps - 1]
// for i < count; window holds count + taps - 1 values.
using FirFunction = void (*)(const float* window, const float* coefficients, int taps,
                             float direct, size_t count, int16_t* out);

void FirScalar(const float* window, const float* coefficients, int taps, float direct,
               size_t count, int16_t* out);
#if defined(__x86_64__) && !defined(SONABUS_SCALAR_ONLY)
void FirSse2(const float* window, const float* coefficients, int taps, float direct,
             size_t count, int16_t* out);
void FirAvx2(const float* window, const float* coefficients, int taps, float direct,
             size_t count, int16_t* out);
#endif

FirFunction FirFor(SimdLevel level);

}  // namespace velmora::sonabus::band_filter

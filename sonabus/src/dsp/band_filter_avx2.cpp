// The band filter's dot products for AVX2 with FMA (chosen at run time).
#include "dsp/band_filter_kernels.h"

#if defined(__x86_64__) && !defined(SONABUS_SCALAR_ONLY)
#define SONABUS_KERNEL_AVX2 1
#include "dsp/simd_vec.h"

namespace velmora::sonabus::band_filter {
namespace avx2 {
#include "dsp/band_filter_x86.inc"
}  // namespace avx2

SONABUS_TARGET void FirAvx2(const float* window, const float* coefficients, int taps,
                            float direct, size_t count, int16_t* out) {
  size_t done = avx2::FirBlocks<F8>(window, coefficients, taps, direct, count, out);
  done += avx2::FirBlocks<F4>(window + done, coefficients, taps, direct, count - done,
                              out + done);
  FirScalar(window + done, coefficients, taps, direct, count - done, out + done);
}

}  // namespace velmora::sonabus::band_filter
#endif

// The band filter's dot products for SSE2.
#include "dsp/band_filter_kernels.h"

#if defined(__x86_64__) && !defined(SONABUS_SCALAR_ONLY)
#include "dsp/simd_vec.h"

namespace velmora::sonabus::band_filter {
namespace sse2 {
#include "dsp/band_filter_x86.inc"
}  // namespace sse2

void FirSse2(const float* window, const float* coefficients, int taps, float direct,
             size_t count, int16_t* out) {
  // The count that FirBlocks returns is taken as the outputs already written. The scalar form
  // computes the remaining count - done outputs from the same offset in window and out.
  const size_t done = sse2::FirBlocks<F4>(window, coefficients, taps, direct, count, out);
  FirScalar(window + done, coefficients, taps, direct, count - done, out + done);
}

}  // namespace velmora::sonabus::band_filter
#endif

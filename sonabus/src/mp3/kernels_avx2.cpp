// The Layer III kernels for AVX2 with FMA; chosen at run time only on processors that
// have both (dsp/simd_level.h).
#include "mp3/kernels.h"

#ifdef SONABUS_HAVE_X86_KERNELS
#define SONABUS_KERNEL_AVX2 1
#include "dsp/simd_vec.h"

namespace velmora::sonabus::mp3::avx2 {
#include "mp3/kernels_x86.inc"
}  // namespace velmora::sonabus::mp3::avx2
#endif

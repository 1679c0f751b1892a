// The Layer III kernels for SSE2, the baseline of every x86-64 processor.
#include "mp3/kernels.h"

#ifdef SONABUS_HAVE_X86_KERNELS
#include "dsp/simd_vec.h"

namespace velmora::sonabus::mp3::sse2 {
#include "mp3/kernels_x86.inc"
}  // namespace velmora::sonabus::mp3::sse2
#endif

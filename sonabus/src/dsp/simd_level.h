// Which vector instruction set the library's numerical kernels run on. Every kernel has a
// portable scalar form; on x86-64 an SSE2 form (always present there) and an AVX2+FMA form
// chosen only when the processor has it. SONABUS_SIMD=scalar|sse2|avx2 in the environment
// lowers the choice (never raises it above what the processor has), and building with
// -DSONABUS_SIMD=OFF leaves only the scalar forms in the library.
#pragma once

namespace velmora::sonabus {

enum class SimdLevel { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

// The widest level that both this build and the running processor support.
SimdLevel SupportedSimdLevel();

// The level the kernels use: the supported one, lowered by SONABUS_SIMD. Read once.
SimdLevel ActiveSimdLevel();

// The level `wanted` clipped to what is supported (for tests that run every level).
SimdLevel UsableSimdLevel(SimdLevel wanted);

const char* SimdLevelName(SimdLevel level);

}  // namespace velmora::sonabus

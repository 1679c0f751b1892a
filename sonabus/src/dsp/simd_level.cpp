/*
 * Chooses the vector instruction level. SupportedSimdLevel asks the processor at run time, and
 * ActiveSimdLevel reads SONABUS_SIMD and clips the request to that level. Both keep their answer
 * in a function-local static, so a later change to the environment has no effect.
 */
#include "dsp/simd_level.h"

#include <cstdlib>
#include <cstring>

namespace velmora::sonabus {

SimdLevel SupportedSimdLevel() {
#if defined(__x86_64__) && !defined(SONABUS_SCALAR_ONLY)
  // The AVX2 kernels use FMA as well; the run-time check also covers the operating
  // system's saving of the wide registers.
  static const SimdLevel level = (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
                                     ? SimdLevel::kAvx2
                                     : SimdLevel::kSse2;
  return level;
#else
  return SimdLevel::kScalar;
#endif
}

SimdLevel UsableSimdLevel(SimdLevel wanted) {
  const SimdLevel supported = SupportedSimdLevel();
  // The lower of the two levels wins: wanting kAvx2 on a processor limited to kSse2 gives kSse2,
  // and wanting kScalar always gives kScalar.
  return static_cast<int>(wanted) < static_cast<int>(supported) ? wanted : supported;
}

SimdLevel ActiveSimdLevel() {
  static const SimdLevel level = [] {
    const char* wanted = std::getenv("SONABUS_SIMD");
    if (wanted == nullptr) return SupportedSimdLevel();
    if (std::strcmp(wanted, "scalar") == 0) return SimdLevel::kScalar;
    if (std::strcmp(wanted, "sse2") == 0) return UsableSimdLevel(SimdLevel::kSse2);
    // Any other value, "avx2" included, falls back to the supported level, so the variable can
    // only lower the choice.
    return SupportedSimdLevel();
  }();
  return level;
}

const char* SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kScalar: return "scalar";
    case SimdLevel::kSse2: return "sse2";
    case SimdLevel::kAvx2: return "avx2";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "scalar";
}

}  // namespace velmora::sonabus

// The progress callbacks of the offline operations: a non-zero result cancels.
#pragma once

#include <cstdint>

namespace velmora::fxrack {

using PercentCallback = int32_t (*)(int32_t percent);
using StagePercentCallback = int32_t (*)(int32_t stage, int32_t percent);

// done x 100 / total, exact for any length (0 for an empty total).
inline int32_t Percent(int64_t done, int64_t total) {
  return total > 0 ? static_cast<int32_t>(static_cast<__int128>(done) * 100 / total) : 0;
}

}  // namespace velmora::fxrack

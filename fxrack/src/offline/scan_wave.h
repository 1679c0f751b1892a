// Measures a file for normalising and trimming: the gain that brings its peak to 0.99,
// the digital silence at its start and where its sound ends.
#pragma once

#include <cstdint>
#include <string>

#include "offline/progress.h"

namespace velmora::fxrack {

struct ScanResult {
  float gain = 0;              // 0.99 / peak; 0 when the peak exceeds 0.99 or on a cancel
  int32_t leadingSilence = 0;  // frames of 0.0 in both channels before the first sound
  int32_t endOfSound = 0;      // frames up to the last sound (whole trailing blocks only)
};

// Reads forward in blocks of 32768 frames until the end or a peak of 0.99 (the callback
// gets the percentage read after each block; non-zero cancels), then backwards from the
// end over whole blocks for trailing silence. A file that cannot be read gives zeros.
ScanResult ScanWave(const std::string& path, PercentCallback progress);

}  // namespace velmora::fxrack

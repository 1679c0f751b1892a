// The sample-by-sample peak scan that WaveGetMaxPeak and NormalizeWave share.
#pragma once

#include <cstdint>

#include "sonabus.h"
#include "wav/wave_file.h"

namespace velmora::sonabus {

struct PeakScan {
  int32_t peak = 0;                // 0..32768, or kStoppedPeak
  uint64_t leadingSilentFrames = 0;
  bool stopped = false;            // the scan ended early (full scale or callback)
};

constexpr int32_t kStoppedPeak = 50000;

// Scans the data chunk of a loaded, rewound file from its start; calls `callback` every
// 32768 bytes with the frames read so far.
PeakScan ScanPeak(WaveFile& wave, ProgressCallback callback);

// The callback slot that WaveGetMaxPeak and NormalizeWave store their argument in.
extern ProgressCallback g_peakCallback;

}  // namespace velmora::sonabus

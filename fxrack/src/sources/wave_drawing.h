// The waveform of a WAV file as polylines on a caller's canvas.
#pragma once

#include <cstdint>

#include "fxrack.h"

namespace velmora::fxrack {

// Loads the file (never cached) and draws width x 4 points evenly spaced through its
// data: 0, a load error, or FXRACK_NULL_HANDLE without a canvas.
int32_t DrawWaveFile(const char* path, const FxrackCanvas* canvas, int32_t width,
                     int32_t height);

}  // namespace velmora::fxrack

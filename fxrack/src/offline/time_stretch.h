// Changes the length of a file, and with it the pitch unless the pitch is corrected:
// each channel goes through a temporary file, a polyphase resampler and, for pitch
// correction, a spectral frame processor, then both are joined into a 44.1 kHz 16-bit
// stereo WAV file.
#pragma once

#include <cstdint>
#include <string>

#include "offline/progress.h"

namespace velmora::fxrack {

struct TimeStretchRequest {
  std::string source;
  std::string destination;
  int32_t percent = 100;       // the new length in per cent of the old (with resampling)
  bool resample = true;        // change the length by resampling
  bool correctPitch = false;   // bring the pitch back (or, without resampling, shift it)
};

// Stages reported to the callback: 1 split, 2 left channel, 3 right channel, 4 join.
// A non-zero answer cancels. Every temporary file is removed on every path; the
// destination appears only complete. True when the destination was written.
bool TimeStretch(const TimeStretchRequest& request, StagePercentCallback progress);

}  // namespace velmora::fxrack

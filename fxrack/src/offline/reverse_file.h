// Writes a file played backwards into a new 44.1 kHz 16-bit stereo WAV file.
#pragma once

#include <string>

#include "offline/progress.h"

namespace velmora::fxrack {

// The source is read in blocks of 32768 frames from its end; after each block the
// callback gets the percentage written, 100 at the end, and a non-zero answer cancels.
// The destination appears only complete: a cancel or a failure leaves it as it was.
// Returns true when the destination was written.
bool ReverseFile(const std::string& source, const std::string& destination,
                 PercentCallback progress);

}  // namespace velmora::fxrack

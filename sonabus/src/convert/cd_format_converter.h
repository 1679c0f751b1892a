// Conversion of a WAV file of any format the format conversion reads into a CD-format
// WAV file, in 32 KiB source blocks, with a low-pass against the images that up-sampling
// leaves above the source's half rate.
#pragma once

#include <cstdint>

#include "sonabus.h"

namespace velmora::sonabus {

class CdFormatConverter {
 public:
  static constexpr uint32_t kSourceBlockBytes = 32768;
  // Longest format chunk accepted.
  static constexpr uint32_t kMaxFormatBytes = 96;

  // Writes the converted file through a temporary beside `target`, which takes the
  // target's place only when complete; `target` may be the source itself. A stop asked
  // for by the callback, like any failure, leaves every file as it was.
  static bool Convert(const char* source, const char* target, ProgressCallback callback);
};

}  // namespace velmora::sonabus

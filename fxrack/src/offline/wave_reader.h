// Reads a WAV file for the offline operations through the WAV file source, so that they
// accept and refuse the same files as WaveFile_LoadFile and read them as it plays them:
// 44.1 kHz stereo frames, positions and counts in those frames.
#pragma once

#include <cstdint>
#include <string>

#include "sources/file_source.h"

namespace velmora::fxrack {

class WaveReader {
 public:
  // False when the file cannot be loaded as a WaveFile.
  bool Open(const std::string& path);
  int64_t Frames() const { return source_.DataFrames(); }

  // Reads `frames` frames from `position` into `out`; frames beyond the end are
  // silence. False when the file could not deliver what its header promised.
  bool Read(int64_t position, int64_t frames, float* out);

 private:
  FileSource source_;
};

}  // namespace velmora::fxrack

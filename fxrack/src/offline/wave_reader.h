// Reads a PCM WAV file (8 or 16 bits, mono or stereo, any rate) as internal frames for
// the offline operations: frame positions and counts are in 44.1 kHz frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/pcm_convert.h"
#include "fileio/open.h"

namespace fxrack {

class WaveReader {
 public:
  // False when the file is not a regular file or not a PCM WAV of a usable format.
  bool Open(const std::string& path);
  int64_t Frames() const { return frames_; }
  const PcmFormat& format() const { return format_; }

  // Reads `frames` internal frames from `position` into `out`; frames beyond the end are
  // silence. Returns the frames that came from the file.
  int64_t Read(int64_t position, int64_t frames, float* out);

 private:
  fileio::UniqueFd fd_;
  PcmFormat format_;
  uint64_t dataOffset_ = 0;
  uint64_t pcmFrames_ = 0;
  int64_t frames_ = 0;
  std::vector<uint8_t> pcm_;
  std::vector<float> converted_;
  std::vector<float> scratch_;
};

}  // namespace fxrack

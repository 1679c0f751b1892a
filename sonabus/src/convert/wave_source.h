// A WAV file of any format opened for conversion: its format chunk and where its data
// lies, read through a descriptor that stays open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/open.h"

namespace velmora::sonabus {

class WaveSource {
 public:
  // Opens a regular file (never blocking on a FIFO or device) and reads its layout: the
  // format chunk directly after "WAVE" with 16 to `maxFormatBytes` bytes, other chunks
  // skipped up to "data", each of which must fit inside the file; a rate below 1000 Hz
  // is refused.
  bool Open(const std::string& path, uint32_t maxFormatBytes);

  // The format chunk's body as stored.
  const std::vector<uint8_t>& format() const { return format_; }
  uint64_t dataOffset() const { return dataOffset_; }
  uint32_t dataSize() const { return dataSize_; }
  // Frames of compressed data from a fact chunk before the data, or -1.
  int64_t factFrames() const { return factFrames_; }

  // Reads exactly `size` bytes of the data chunk from byte `at`; false when they are
  // not there.
  bool ReadData(uint64_t at, uint8_t* out, size_t size) const;

 private:
  bool Parse(uint32_t maxFormatBytes);

  fileio::UniqueFd fd_;
  uint64_t fileSize_ = 0;
  std::vector<uint8_t> format_;
  uint64_t dataOffset_ = 0;
  uint32_t dataSize_ = 0;
  int64_t factFrames_ = -1;
};

}  // namespace velmora::sonabus

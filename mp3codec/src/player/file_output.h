// The converter's output: a WAV file, a headerless PCM file or the standard output,
// chosen by the destination name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/frame_source.h"

namespace velmora::mp3codec {

class FileOutput {
 public:
  // "wav:<path>" writes a RIFF WAVE file, "raw:<path>" or a bare path headerless 16-bit
  // little-endian PCM, "-" the same PCM to the standard output. Null when it cannot be
  // created.
  static std::unique_ptr<FileOutput> Open(const std::string& destination,
                                          const StreamFormat& format);
  // Closes the output; a WAV header gets its final sizes.
  ~FileOutput();
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  int32_t Write(const std::vector<int16_t>& samples);

 private:
  FileOutput(int fd, bool ownsFd, bool wavHeader, const StreamFormat& format);
  bool Flush();
  bool WriteAll(const void* data, size_t bytes);
  bool WriteWavHeader(uint64_t dataBytes);

  int fd_;
  bool ownsFd_;
  bool wavHeader_;
  StreamFormat format_;
  uint64_t dataBytes_ = 0;
  std::vector<uint8_t> pending_;  // collected so the file sees few large writes
};

}  // namespace velmora::mp3codec

// The converter's output: a WAV file, a headerless PCM file or the standard output,
// chosen by the destination name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileio/replace.h"
#include "player/frame_source.h"

namespace velmora::mp3codec {

class FileOutput {
 public:
  // "wav:<path>" writes a RIFF WAVE file, "raw:<path>" or a bare path headerless 16-bit
  // little-endian PCM, "-" the same PCM to the standard output. A file is written to a
  // temporary beside it and put in place by Finish. Null when it cannot be created.
  static std::unique_ptr<FileOutput> Open(const std::string& destination,
                                          const StreamFormat& format);
  // The file a destination name writes, or "" for the standard output.
  static std::string PathOf(const std::string& destination);
  // Completes the output (a WAV header gets its final sizes) and, with `keep`, puts the
  // file in place; false when a write failed (the file is then not put in place).
  bool Finish(bool keep);
  // An output that was not finished leaves no file behind.
  ~FileOutput();
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  int32_t Write(const std::vector<int16_t>& samples);

 private:
  FileOutput(int fd, std::unique_ptr<fileio::ReplacementFile> file, bool wavHeader,
             const StreamFormat& format);
  bool Flush();
  bool WriteAll(const void* data, size_t bytes);
  bool WriteWavHeader(uint64_t dataBytes);

  int fd_;
  std::unique_ptr<fileio::ReplacementFile> file_;  // null for the standard output
  bool wavHeader_;
  bool failed_ = false;
  StreamFormat format_;
  uint64_t dataBytes_ = 0;
  std::vector<uint8_t> pending_;  // collected so the file sees few large writes
};

}  // namespace velmora::mp3codec

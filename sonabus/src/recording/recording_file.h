// The WAV file a recording goes into: written to a temporary beside the file the caller
// named and put in its place only when the recording ends, so that a failed start never
// touches a file that was already there. Whatever sound went in before a failed write
// (a full disk, a file-size limit) or before the largest size a WAV file can state is
// kept: the file is completed with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/cd_format.h"
#include "fileio/replace.h"
#include "fileio/wav_header.h"

namespace velmora::sonabus {

class RecordingFile {
 public:
  // The most sound a WAV file can hold: its RIFF size field counts 36 header bytes too.
  static constexpr uint64_t kLargestData =
      (UINT32_MAX - (fileio::kWavHeaderBytes - 8)) / kBytesPerFrame * kBytesPerFrame;

  enum class Appended {
    kAll,     // every byte went in
    kFull,    // the file reached its largest size; what fitted went in
    kFailed,  // a write failed; what went in before it stays
  };

  explicit RecordingFile(uint64_t largestData = kLargestData) : largestData_(largestData) {}

  // Creates the temporary and writes the CD-format header with zero sizes; false when
  // the folder is not writable or `target` exists and is not a regular file.
  bool Create(const std::string& target);
  bool open() const { return file_.file() != nullptr; }
  // Appends sound with unbuffered, checked writes, counting every byte that went in.
  Appended Append(const uint8_t* data, size_t bytes);
  // Bytes of sound in the file so far.
  uint64_t dataBytes() const { return dataBytes_; }
  // Cuts the file after the last whole frame that went in, writes the sizes and puts it
  // in place of the target; false, with the temporary removed, on any failure.
  bool Commit();
  // Removes the temporary; the target stays as it was.
  void Discard() { file_.Discard(); }

 private:
  fileio::ReplacementFile file_;
  uint64_t largestData_;
  uint64_t dataBytes_ = 0;
};

}  // namespace velmora::sonabus

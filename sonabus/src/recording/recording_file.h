// The WAV file a recording goes into: written to a temporary beside the file the caller
// named and put in its place only when the recording ends, so that a failed start never
// touches a file that was already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileio/replace.h"

namespace sonabus {

class RecordingFile {
 public:
  // Creates the temporary and writes the CD-format header with zero sizes; false when
  // the folder is not writable or `target` exists and is not a regular file.
  bool Create(const std::string& target);
  bool open() const { return file_.file() != nullptr; }
  // Appends sound with a checked write.
  bool Append(const uint8_t* data, size_t bytes);
  // Cuts the file after `dataBytes` bytes of sound, writes the sizes and puts it in
  // place of the target; false, with the temporary removed, on any failure.
  bool Commit(uint64_t dataBytes);
  // Removes the temporary; the target stays as it was.
  void Discard() { file_.Discard(); }

 private:
  fileio::ReplacementFile file_;
};

}  // namespace sonabus

// Writing a whole new version of a file into a temporary beside it, and putting it in
// place only when every byte went in: a failure leaves the old file (or no file) as it was.
#pragma once

#include <cstdio>
#include <string>

#include "fileio/open.h"

namespace velmora::fileio {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();  // removes the temporary unless it was committed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates a uniquely named temporary in the target's folder (a symlinked target is replaced at its real place); false when that folder is not writable or the target exists and is not a regular file.
  bool Open(const std::string& target);

  // The temporary as a binary stream for writing (and reading back), or null before Open.
  std::FILE* file() const { return file_.get(); }

  // Flushes, syncs and closes the temporary, gives it the target's permissions and renames it over the target; false (temporary removed, target untouched) on any failure.
  bool Commit();

  // Closes and removes the temporary, leaving the target untouched.
  void Discard();

  // Where the finished file will go (the target with symlinks resolved).
  const std::string& finalPath() const { return finalPath_; }
  const std::string& temporaryPath() const { return temporaryPath_; }

 private:
  StdioFile file_;
  std::string temporaryPath_;
  std::string finalPath_;
  bool targetExisted_ = false;
  unsigned targetMode_ = 0;
  unsigned targetUid_ = 0;
  unsigned targetGid_ = 0;
};

// Writes `size` bytes as the whole new content of `target` through a ReplacementFile; false (target untouched) on any failure.
bool ReplaceFileContent(const std::string& target, const void* data, size_t size);

}  // namespace velmora::fileio

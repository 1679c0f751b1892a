// A uniquely named scratch file in the system's temporary folder, readable and writable
// only by us, removed when the object goes. Two runs at once, or files of other users
// with similar names, can never be taken for it or overwritten.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/open.h"

namespace velmora::fxrack {

class TempFile {
 public:
  TempFile() = default;
  ~TempFile() { Remove(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates "<temporary folder>/<stem>.XXXXXX" with a fresh unique suffix.
  bool Create(const std::string& stem);
  void Remove();

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  int64_t size() const { return size_; }

  // Appends floats; false on any write error.
  bool Append(const float* values, size_t count);
  // Reads up to `count` floats at float index `at`; returns how many were read.
  size_t ReadAt(int64_t at, float* values, size_t count) const;
  int64_t Floats() const { return size_ / static_cast<int64_t>(sizeof(float)); }

 private:
  fileio::UniqueFd fd_;
  std::string path_;
  int64_t size_ = 0;
};

}  // namespace velmora::fxrack

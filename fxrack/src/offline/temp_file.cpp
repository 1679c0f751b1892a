/*
 * Manages one scratch file: Create makes a fresh one with mkostemp, Append writes floats at the
 * running size with positional writes, ReadAt reads them back by float index, and Remove closes
 * and deletes it.
 */
#include "offline/temp_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "fileio/write.h"

namespace velmora::fxrack {

bool TempFile::Create(const std::string& stem) {
  Remove();
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return false;
  std::string name = (folder / (stem + ".XXXXXX")).string();
  // mkostemp replaces the XXXXXX in place, so it needs a writable NUL-terminated copy; path_ is
  // taken from it afterwards.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);  // mode 0600, never an existing file
  if (fd < 0) return false;
  fd_ = fileio::UniqueFd(fd);
  path_ = buffer.data();
  size_ = 0;
  return true;
}

void TempFile::Remove() {
  if (!fd_) return;
  fd_ = fileio::UniqueFd();
  ::unlink(path_.c_str());
  path_.clear();
  size_ = 0;
}

bool TempFile::Append(const float* values, size_t count) {
  const size_t bytes = count * sizeof(float);
  if (!fileio::WriteAllAt(fd_.get(), values, bytes, size_)) return false;
  // size_ grows only after a complete write, so after a failed Append the next one writes at the
  // same offset.
  size_ += static_cast<int64_t>(bytes);
  return true;
}

size_t TempFile::ReadAt(int64_t at, float* values, size_t count) const {
  // With 10 floats stored, at 8 and count 5 read 2; at 10 or beyond reads none, as does a failed
  // read.
  const int64_t available = Floats() - at;
  if (available <= 0) return 0;
  const size_t n = std::min<size_t>(count, static_cast<size_t>(available));
  return fileio::ReadAllAt(fd_.get(), values, n * sizeof(float),
                           static_cast<long long>(at) * static_cast<long long>(sizeof(float)))
             ? n
             : 0;
}

}  // namespace velmora::fxrack

// Opening users' files safely: only regular files, never blocking, and no file taken for
// itself under another name.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace velmora::fileio {

struct StdioCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
// A stdio stream that closes itself (unchecked: use CloseChecked where a write matters).
using StdioFile = std::unique_ptr<std::FILE, StdioCloser>;

// An owned file descriptor, closed on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

enum class Access { kRead, kReadWrite };

// Opens an existing regular file (symlinks followed) without ever blocking: FIFOs, devices and folders are refused (errno EINVAL/EISDIR).
UniqueFd OpenRegularFd(const std::string& path, Access access = Access::kRead);

// As OpenRegularFd, as a binary stdio stream ("rb" or "r+b"); null with errno set when refused.
StdioFile OpenRegularFile(const std::string& path, Access access = Access::kRead);

// Creates (or empties) a regular file for writing in place, as a binary stream, without ever blocking: a FIFO, a device or a folder is refused and left as it was.
StdioFile CreateRegularFile(const std::string& path);

// True when `path` exists and is a regular file (symlinks followed); never opens it.
bool IsRegularFile(const std::string& path);

// True when both paths exist and are the same file (same device and inode), whatever the spelling, symlinks and hard links included.
bool SameFile(const std::string& a, const std::string& b);

// Size of the file behind an open descriptor, or -1.
long long FileSize(int fd);

}  // namespace velmora::fileio

#include "fileio/open.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::fileio {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd OpenRegularFd(const std::string& path, Access access) {
  if (path.empty()) {
    errno = ENOENT;
    return UniqueFd();
  }
  // O_NONBLOCK keeps the open of a FIFO or a device from waiting for a peer; it is
  // cleared again once the descriptor is known to be a regular file.
  const int mode = access == Access::kRead ? O_RDONLY : O_RDWR;
  UniqueFd fd(::open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return fd;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return UniqueFd();
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return UniqueFd();
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return UniqueFd();
  return fd;
}

StdioFile OpenRegularFile(const std::string& path, Access access) {
  UniqueFd fd = OpenRegularFd(path, access);
  if (!fd) return StdioFile();
  std::FILE* file = ::fdopen(fd.get(), access == Access::kRead ? "rb" : "r+b");
  if (file == nullptr) return StdioFile();
  fd.release();
  return StdioFile(file);
}

StdioFile CreateRegularFile(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return StdioFile();
  }
  // Opened without truncating, so that a device or a FIFO (whose open never waits here:
  // without a reader O_NONBLOCK fails it) is left alone; emptied once known regular.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) return StdioFile();
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return StdioFile();
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return StdioFile();
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return StdioFile();
  if (::ftruncate(fd.get(), 0) != 0) return StdioFile();
  std::FILE* file = ::fdopen(fd.get(), "wb");
  if (file == nullptr) return StdioFile();
  fd.release();
  return StdioFile(file);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (a.empty() || b.empty()) return false;
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

long long FileSize(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

}  // namespace velmora::fileio

#include "fileio/replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/write.h"

namespace velmora::fileio {
namespace {

// Longest part of the target's name kept in the temporary's name (names stop at 255 bytes).
constexpr size_t kMaxNameStem = 200;

// The process's file creation mask, read without changing it (umask() would, for a
// moment, for every thread).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// The target with a symlink resolved, so that replacing it keeps the link.
std::string ResolveTarget(const std::string& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
  char* real = ::realpath(target.c_str(), nullptr);
  if (real == nullptr) return target;  // a dangling link: written as given
  std::string resolved(real);
  std::free(real);
  return resolved;
}

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Open(const std::string& target) {
  Discard();
  if (target.empty()) {
    errno = ENOENT;
    return false;
  }
  finalPath_ = ResolveTarget(target);
  struct stat info {};
  targetExisted_ = ::stat(finalPath_.c_str(), &info) == 0;
  if (targetExisted_) {
    if (!S_ISREG(info.st_mode)) {
      errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    targetMode_ = info.st_mode & 07777;
    targetUid_ = info.st_uid;
    targetGid_ = info.st_gid;
  } else {
    targetMode_ = 0666 & ~CurrentUmask();
  }
  const size_t slash = finalPath_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : finalPath_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath_ : finalPath_.substr(slash + 1);
  if (name.empty()) {
    errno = EISDIR;
    return false;
  }
  std::string pattern = folder + "." + name.substr(0, kMaxNameStem) + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  temporaryPath_ = pattern;
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    errno = error;
    return false;
  }
  file_.reset(file);
  return true;
}

bool ReplacementFile::Commit() {
  if (!file_ || temporaryPath_.empty()) return false;
  const int fd = fileno(file_.get());
  bool ok = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
  ok = ok && ::fchmod(fd, targetMode_) == 0;
  // Keeping the owner only works for the owner's own files or for root; a file that
  // changes owner in a shared folder is still the user's new content.
  if (ok && targetExisted_) (void)!::fchown(fd, targetUid_, targetGid_);
  ok = ok && ::fsync(fd) == 0;
  ok = CloseChecked(file_) && ok;
  ok = ok && ::rename(temporaryPath_.c_str(), finalPath_.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    Discard();
    errno = error;
    return false;
  }
  temporaryPath_.clear();
  return true;
}

void ReplacementFile::Discard() {
  file_.reset();
  if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
}

bool ReplaceFileContent(const std::string& target, const void* data, size_t size) {
  ReplacementFile replacement;
  return replacement.Open(target) && WriteAll(replacement.file(), data, size) &&
         replacement.Commit();
}

}  // namespace velmora::fileio

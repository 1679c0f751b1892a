/*
 * Makes per-process temporary folders named with the maker's process number and sweeps away those
 * whose process is gone. MakeTemporaryFolder sweeps each parent once per process, under a lock so
 * that concurrent callers sweep it once. It then lets mkdtemp fill the six X's with a unique name.
 */
#include "cli/temporaries.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "cli/plan.h"

namespace velmora::cli {

namespace fs = std::filesystem;

namespace {

// The process number in a temporary's name, or 0 when the name has none.
pid_t OwnerOf(const std::string& name) {
  const std::size_t prefix = std::strlen(kTemporaryPrefix);
  if (name.rfind(kTemporaryPrefix, 0) != 0) return 0;
  const std::size_t dash = name.find('-', prefix);
  // No digits, no dash or more than nine digits give 0, which the sweep skips; nine digits stay
  // below 2^31.
  if (dash == std::string::npos || dash == prefix || dash - prefix > 9) return 0;
  pid_t pid = 0;
  for (std::size_t i = prefix; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// Signal 0 only tests existence; EPERM means a process that exists, so only ESRCH counts as gone.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void RemoveStaleTemporaries(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const pid_t owner = OwnerOf(it->path().filename().string());
    std::error_code statError;
    if (owner <= 0 || owner == ::getpid() || !it->is_directory(statError) || it->is_symlink(statError)) continue;
    if (!ProcessGone(owner)) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

std::string MakeTemporaryFolder(const fs::path& parent, std::string* error) {
  static std::mutex lock;
  static std::set<std::string> cleaned;
  {
    const std::lock_guard<std::mutex> guard(lock);
    if (cleaned.insert(parent.lexically_normal().string()).second) RemoveStaleTemporaries(parent);
  }
  std::string pattern =
      (parent / (std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    // errno is kept across the string building and restored for the caller.
    const int cause = errno;
    *error = "cannot create a temporary folder in " + parent.string() + ": " + std::strerror(cause);
    errno = cause;
    return {};
  }
  return pattern;
}

}  // namespace velmora::cli

/*
 * Claims and places MP3 target names under three policies using operations that fail rather than
 * overwrite, so under Keep or Number a file that appears in between is never replaced. The
 * candidates run from the plain target through NumberedName from 2 upward, and both
 * ClaimTargetName and PlaceFinishedFile stop after a fixed number of tries.
 */
#include "core/convert/target_placement.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileio/open.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr int kMostNumberedNames = 100000;

// Renames without replacing; false with errno EEXIST when something is at `to`.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS mean the flag is not supported here; any other error is final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  return false;
}

// Creates an empty file at `path` where none is; false with errno EEXIST when one is.
bool CreateExclusive(const std::string& path) {
  // O_EXCL makes the existence check and the creation one step; the file is closed at once and
  // left empty.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

fs::path NumberedName(const fs::path& target, int k) {
  const std::string name = target.filename().string();
  // rfind takes the last dot, so "a.b.mp3" gives "a.b (2).mp3"; a name without a dot just gets the
  // number appended.
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  return target.parent_path() / (stem + " (" + std::to_string(k) + ")" + target.extension().string());
}

Placement PlaceFinishedFile(const std::string& finished, const std::string& target, TargetPolicy policy,
                            const std::string& source) {
  Placement placement;
  placement.target = target;
  // Checked before any policy, so even Replace never renames over the source.
  if (fileio::SameFile(source, target)) {
    placement.reason = "the target is the source file";
    return placement;
  }
  if (policy == TargetPolicy::Replace) {
    if (std::rename(finished.c_str(), target.c_str()) == 0) {
      placement.outcome = PlacementOutcome::Placed;
      return placement;
    }
  } else {
    std::string name = target;
    // The first try is the plain target and k names the next candidate, so the tries go target,
    // (2), (3), and so on.
    for (int k = 2; k < kMostNumberedNames; ++k) {
      if (RenameNoReplace(finished, name)) {
        placement.outcome = PlacementOutcome::Placed;
        placement.target = name;
        return placement;
      }
      if (errno != EEXIST) break;
      // Under Keep, a file at the target leaves the finished file where it is and reports Kept.
      if (policy == TargetPolicy::Keep) {
        placement.outcome = PlacementOutcome::Kept;
        placement.reason = "the target appeared during the conversion: " + name;
        return placement;
      }
      name = NumberedName(target, k).string();
    }
  }
  // Reached after a failed rename, an error other than EEXIST, or after the numbered names run
  // out, with errno from the last failure.
  placement.reason = "cannot move the MP3 into place: " + std::string(std::strerror(errno));
  return placement;
}

std::string ClaimTargetName(const std::string& target, TargetPolicy policy) {
  if (policy == TargetPolicy::Replace) return target;
  std::string name = target;
  for (int k = 2; k < kMostNumberedNames; ++k) {
    if (CreateExclusive(name)) return name;
    // Keep stops at the first existing file; any other error also ends here, with errno left as
    // set.
    if (errno != EEXIST || policy == TargetPolicy::Keep) return {};
    name = NumberedName(target, k).string();
  }
  // With every numbered name taken this reports EEXIST, which the conversion treats as a skip.
  errno = EEXIST;
  return {};
}

}  // namespace velmora

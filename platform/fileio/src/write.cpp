/*
 * Loops POSIX write, pwrite and pread until the whole request is handled, retrying EINTR, and
 * builds the stream helpers on fwrite followed by a ferror check. A zero return from write or
 * pwrite ends the loop instead of spinning on it. CopyRange and WriteZeros move data in bounded
 * pieces. Both CloseChecked overloads take the handle out of its wrapper before closing, so the
 * wrapper cannot close it a second time.
 */
#include "fileio/write.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <unistd.h>

namespace velmora::fileio {

size_t WriteUpTo(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(fd, bytes + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A zero return or a non-EINTR error stops the loop with the count so far; errno holds the
    // error only when write returned -1.
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  return done;
}

bool WriteAll(int fd, const void* data, size_t size) {
  return WriteUpTo(fd, data, size) == size;
}

bool WriteAll(std::FILE* file, const void* data, size_t size) {
  if (file == nullptr) return false;
  // A zero-byte write still reports an error left on the stream by an earlier write.
  if (size == 0) return std::ferror(file) == 0;
  return std::fwrite(data, 1, size, file) == size && std::ferror(file) == 0;
}

bool WriteAllAt(int fd, const void* data, size_t size, long long offset) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t wrote = ::pwrite(fd, bytes, size, offset);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<size_t>(wrote);
    offset += wrote;
  }
  return true;
}

bool ReadAllAt(int fd, void* data, size_t size, long long offset) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

long long ReadUpToAt(int fd, void* data, size_t size, long long offset) {
  auto* bytes = static_cast<char*>(data);
  long long total = 0;
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, offset);
    if (got < 0 && errno == EINTR) continue;
    // An error after some bytes were read still returns -1, dropping the partial count.
    if (got < 0) return -1;
    if (got == 0) break;
    bytes += got;
    size -= static_cast<size_t>(got);
    offset += got;
    total += got;
  }
  return total;
}

bool CopyRange(int fromFd, long long offset, long long length, std::FILE* to) {
  if (length < 0) return false;
  constexpr size_t kPiece = 1 << 20;
  // The buffer is at most 1 MiB and never larger than the length: 300 bytes allocate 300, while 5
  // MiB allocate 1 MiB and are copied in five pieces.
  std::vector<char> buffer(static_cast<size_t>(std::min<long long>(length, kPiece)));
  while (length > 0) {
    const size_t piece = static_cast<size_t>(std::min<long long>(length, kPiece));
    if (!ReadAllAt(fromFd, buffer.data(), piece, offset) || !WriteAll(to, buffer.data(), piece)) {
      return false;
    }
    offset += static_cast<long long>(piece);
    length -= static_cast<long long>(piece);
  }
  return true;
}

bool WriteZeros(std::FILE* to, unsigned long long count) {
  static const char kZeros[1 << 16] = {};
  while (count > 0) {
    const size_t piece = static_cast<size_t>(std::min<unsigned long long>(count, sizeof kZeros));
    if (!WriteAll(to, kZeros, piece)) return false;
    count -= piece;
  }
  return true;
}

bool CloseChecked(StdioFile& file) {
  std::FILE* raw = file.release();
  // An empty wrapper counts as a failure.
  if (raw == nullptr) return false;
  // The flush comes before fclose so that a buffered write error is seen; fclose runs whatever the
  // flush returned, so the stream is always closed.
  const bool flushed = std::fflush(raw) == 0 && std::ferror(raw) == 0;
  const bool closed = std::fclose(raw) == 0;
  return flushed && closed;
}

bool CloseChecked(UniqueFd& fd) {
  const int raw = fd.release();
  if (raw < 0) return false;
  // Linux releases the descriptor even when close reports an error: never retry it.
  return ::close(raw) == 0;
}

}  // namespace velmora::fileio

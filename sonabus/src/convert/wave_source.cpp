#include "convert/wave_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonabus {

namespace {
constexpr uint32_t kMinFormatBytes = 16;
constexpr uint64_t kFirstChunk = 12;

uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
bool Is(const uint8_t* id, const char* want) { return std::memcmp(id, want, 4) == 0; }
bool LooksLikeId(const uint8_t* id) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7e) return false;
  return true;
}
}  // namespace

WaveSource::~WaveSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool WaveSource::Open(const std::string& path, uint32_t maxFormatBytes) {
  if (path.empty()) return false;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  fileSize_ = static_cast<uint64_t>(info.st_size);
  return Parse(maxFormatBytes);
}

bool WaveSource::ReadAt(uint64_t offset, void* out, size_t size) const {
  auto* target = static_cast<uint8_t*>(out);
  while (size > 0) {
    const ssize_t got = ::pread(fd_, target, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    target += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool WaveSource::ReadData(uint64_t at, uint8_t* out, size_t size) const {
  if (at > dataSize_ || size > dataSize_ - at) return false;
  return ReadAt(dataOffset_ + at, out, size);
}

bool WaveSource::Parse(uint32_t maxFormatBytes) {
  uint8_t header[12];
  if (!ReadAt(0, header, sizeof header) || !Is(header, "RIFF") || !Is(header + 8, "WAVE"))
    return false;
  uint8_t chunk[8];
  if (!ReadAt(kFirstChunk, chunk, sizeof chunk) || !Is(chunk, "fmt ")) return false;
  const uint32_t formatBytes = U32(chunk + 4);
  if (formatBytes < kMinFormatBytes || formatBytes > maxFormatBytes) return false;
  if (kFirstChunk + 8 + formatBytes > fileSize_) return false;
  format_.resize(formatBytes);
  if (!ReadAt(kFirstChunk + 8, format_.data(), formatBytes)) return false;

  uint64_t at = Following(kFirstChunk + 8, formatBytes);
  for (;;) {
    if (!ReadAt(at, chunk, sizeof chunk)) return false;
    const uint32_t size = U32(chunk + 4);
    const uint64_t body = at + 8;
    if (Is(chunk, "data")) {
      if (body + size > fileSize_) return false;
      dataOffset_ = body;
      dataSize_ = size;
      return true;
    }
    if (body + size > fileSize_) return false;
    if (Is(chunk, "fact") && size >= 4) {
      uint8_t frames[4];
      if (!ReadAt(body, frames, sizeof frames)) return false;
      factFrames_ = U32(frames);
    }
    at = Following(body, size);
  }
}

uint64_t WaveSource::Following(uint64_t body, uint32_t size) const {
  const uint64_t end = body + size;
  // Odd-sized chunks are followed by a pad byte in standard files; some writers leave
  // it out, so the pad is skipped only when a chunk id follows it.
  if ((size & 1) == 0) return end;
  uint8_t id[4];
  return ReadAt(end + 1, id, sizeof id) && LooksLikeId(id) ? end + 1 : end;
}

}  // namespace sonabus

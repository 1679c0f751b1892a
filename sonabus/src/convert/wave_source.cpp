/*
 * Opens a WAV file and records its format chunk body, the data chunk's offset and size, and any
 * fact frame count. The descriptor stays open so that ReadData can later fetch data bytes by
 * position. Open finds the file size first, because Parse needs it to refuse any chunk whose body
 * would run past the end of the file.
 */
#include "convert/wave_source.h"

#include "fileio/bytes.h"
#include "fileio/riff.h"
#include "fileio/write.h"

namespace velmora::sonabus {

namespace {
constexpr uint32_t kMinFormatBytes = 16;
// No audio format uses a lower rate; converting one below it to 44100 Hz would turn a
// tiny file into gigabytes.
constexpr uint32_t kLowestRate = 1000;
}

bool WaveSource::Open(const std::string& path, uint32_t maxFormatBytes) {
  if (path.empty()) return false;
  fd_ = fileio::OpenRegularFd(path);
  if (!fd_) return false;
  const long long size = fileio::FileSize(fd_.get());
  if (size < 0) return false;
  fileSize_ = static_cast<uint64_t>(size);
  return Parse(maxFormatBytes);
}

bool WaveSource::ReadData(uint64_t at, uint8_t* out, size_t size) const {
  // The check is written as a subtraction so that at + size cannot overflow; at equal to dataSize_
  // with size 0 passes and reads nothing.
  if (at > dataSize_ || size > dataSize_ - at) return false;
  return fileio::ReadAllAt(fd_.get(), out, size, static_cast<long long>(dataOffset_ + at));
}

bool WaveSource::Parse(uint32_t maxFormatBytes) {
  fileio::RiffWalker walker = fileio::RiffWalker::OverFile(fd_.get());
  std::array<char, 4> form{};
  if (!walker.ReadRiffHeader(&form, nullptr) || std::string_view(form.data(), 4) != "WAVE")
    return false;
  fileio::RiffChunk chunk;
  if (!walker.Next(&chunk) || !chunk.Is("fmt ")) return false;
  if (chunk.size < kMinFormatBytes || chunk.size > maxFormatBytes) return false;
  if (chunk.bodyEnd() > fileSize_) return false;
  format_.resize(chunk.size);
  if (!fileio::ReadAllAt(fd_.get(), format_.data(), chunk.size,
                         static_cast<long long>(chunk.bodyOffset)))
    return false;
  // Bytes 4 to 7 of the format body hold the sample rate, little-endian. The top byte is widened
  // to uint32_t before the shift by 24 so that it cannot shift into the sign bit of an int.
  const uint32_t rate = format_[4] | format_[5] << 8 | format_[6] << 16 | uint32_t{format_[7]} << 24;
  if (rate < kLowestRate) return false;
  // Chunks after the format chunk are walked until "data"; running out of chunks without finding
  // one makes the open fail.
  while (walker.Next(&chunk)) {
    if (chunk.bodyEnd() > fileSize_) return false;
    if (chunk.Is("data")) {
      dataOffset_ = chunk.bodyOffset;
      dataSize_ = chunk.size;
      return true;
    }
    uint8_t frames[4];
    // A fact chunk counts only when it comes before the data chunk, since the walk stops at
    // "data".
    if (chunk.Is("fact") && chunk.size >= 4 &&
        fileio::ReadAllAt(fd_.get(), frames, sizeof frames, static_cast<long long>(chunk.bodyOffset))) {
      factFrames_ = fileio::ReadLe32(frames);
    }
  }
  return false;
}

}  // namespace velmora::sonabus

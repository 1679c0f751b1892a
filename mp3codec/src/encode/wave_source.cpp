#include "encode/wave_source.h"

#include <algorithm>
#include <cstring>

#include "fileio/bytes.h"
#include "fileio/open.h"
#include "fileio/riff.h"
#include "fileio/write.h"

namespace velmora::mp3codec {
namespace {

constexpr int kMaxChunkHeaders = 8;

}  // namespace

WaveFormatInfo WaveSource::FormatInfo() const {
  WaveFormatInfo info;
  std::memset(&info, 0, sizeof info);
  // An empty fmt body has no bytes to copy (and no buffer to copy from).
  if (!format.empty()) std::memcpy(&info, format.data(), std::min(format.size(), sizeof info));
  return info;
}

int32_t OpenWaveSource(const std::string& path, WaveSource* source) {
  source->file.reset();
  source->format.clear();
  source->dataSize = 0;
  source->availableBytes = 0;

  // A folder, a FIFO or a device is no file to read from (and must not block the open).
  fileio::StdioFile file = fileio::OpenRegularFile(path);
  if (!file) return MP3_ENCODE_SOURCE_NOT_OPENED;
  const int fd = fileno(file.get());
  const long long fileSize = fileio::FileSize(fd);

  // RIFF id, RIFF size, form type and the first chunk's id are not checked; the first
  // chunk's size is taken as the size of the fmt body.
  uint8_t fields[20];
  if (!fileio::ReadAllAt(fd, fields, sizeof fields, 0)) return MP3_ENCODE_HEADER_TOO_SHORT;
  fileio::RiffChunk fmt;
  std::memcpy(fmt.id.data(), fields + 12, 4);
  fmt.size = fileio::ReadLe32(fields + 16);
  fmt.bodyOffset = sizeof fields;
  // A size beyond the end of the file cannot be read whole; refuse it before allocating.
  if (fileSize < 0 || fmt.bodyEnd() > static_cast<uint64_t>(fileSize)) {
    return MP3_ENCODE_HEADER_TOO_SHORT;
  }
  std::vector<uint8_t> format(fmt.size);
  if (!fileio::ReadAllAt(fd, format.data(), format.size(), static_cast<long long>(fmt.bodyOffset))) {
    return MP3_ENCODE_HEADER_TOO_SHORT;
  }

  fileio::RiffWalker walker = fileio::RiffWalker::OverFile(fd);
  walker.Seek(walker.FollowingOffset(fmt));
  for (int header = 0; header < kMaxChunkHeaders; ++header) {
    fileio::RiffChunk chunk;
    if (!walker.Next(&chunk)) return MP3_ENCODE_HEADER_TOO_SHORT;
    if (chunk.Is("data")) {
      if (fseeko(file.get(), static_cast<off_t>(chunk.bodyOffset), SEEK_SET) != 0) {
        return MP3_ENCODE_HEADER_TOO_SHORT;
      }
      source->availableBytes = static_cast<uint64_t>(std::max<long long>(
          0, fileSize - static_cast<long long>(chunk.bodyOffset)));
      source->file = std::move(file);
      source->format = std::move(format);
      source->dataSize = chunk.size;
      return MP3_ENCODE_OK;
    }
  }
  return MP3_ENCODE_NO_DATA_CHUNK;
}

}  // namespace velmora::mp3codec

namespace velmora::mp3codec {

int32_t ReadWaveInfo(const std::string& path, WaveFormatInfo* info) {
  WaveSource source;
  const int32_t code = OpenWaveSource(path, &source);
  if (code == MP3_ENCODE_OK && info != nullptr) *info = source.FormatInfo();
  return code;
}

}  // namespace velmora::mp3codec

#include "encode/wave_source.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace mp3codec {
namespace {

constexpr int kMaxChunkHeaders = 8;

bool ReadU32(std::FILE* file, uint32_t* value) {
  uint8_t bytes[4];
  if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
  *value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
  return true;
}

// Bytes between the current position and the end of the file.
int64_t RemainingBytes(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) return 0;
  const long position = std::ftell(file);
  return position < 0 ? 0 : std::max<int64_t>(0, info.st_size - position);
}

}  // namespace

WaveFormatInfo WaveSource::FormatInfo() const {
  WaveFormatInfo info;
  std::memset(&info, 0, sizeof info);
  std::memcpy(&info, format.data(), std::min(format.size(), sizeof info));
  return info;
}

int32_t OpenWaveSource(const std::string& path, WaveSource* source) {
  source->file.reset();
  source->format.clear();
  source->dataSize = 0;

  // A folder opens for reading here but is no file to read from.
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kSourceNotOpened;
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return kSourceNotOpened;

  // RIFF id, RIFF size, form type and the first chunk's id are not checked; the first
  // chunk's size is taken as the size of the fmt body.
  uint32_t fields[5];
  for (uint32_t& field : fields) {
    if (!ReadU32(file.get(), &field)) return kHeaderTooShort;
  }
  const uint32_t formatSize = fields[4];
  // A size beyond the end of the file cannot be read whole; refuse it before allocating.
  if (formatSize > RemainingBytes(file.get())) return kHeaderTooShort;
  std::vector<uint8_t> format(formatSize);
  if (std::fread(format.data(), 1, format.size(), file.get()) != format.size()) {
    return kHeaderTooShort;
  }

  for (int header = 0; header < kMaxChunkHeaders; ++header) {
    char id[4];
    uint32_t size = 0;
    if (std::fread(id, 1, sizeof id, file.get()) != sizeof id || !ReadU32(file.get(), &size)) {
      return kHeaderTooShort;
    }
    if (std::memcmp(id, "data", 4) == 0) {
      source->file = std::move(file);
      source->format = std::move(format);
      source->dataSize = size;
      return kOk;
    }
    // Skipped by its size alone: no pad byte after odd-sized chunks.
    if (std::fseek(file.get(), static_cast<long>(size), SEEK_CUR) != 0) return kHeaderTooShort;
  }
  return kNoDataChunk;
}

}  // namespace mp3codec

namespace mp3codec {

int32_t ReadWaveInfo(const std::string& path, WaveFormatInfo* info) {
  WaveSource source;
  const int32_t code = OpenWaveSource(path, &source);
  if (code == kOk && info != nullptr) *info = source.FormatInfo();
  return code;
}

}  // namespace mp3codec

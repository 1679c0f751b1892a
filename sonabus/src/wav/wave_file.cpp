#include "wav/wave_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/cd_format.h"

namespace sonabus {

namespace {
constexpr uint32_t kMinFmtBytes = 16;

bool ReadId(std::FILE* f, char id[4]) { return std::fread(id, 1, 4, f) == 4; }

bool ReadU32(std::FILE* f, uint32_t& v) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  v = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t{b[3]} << 24);
  return true;
}

bool Is(const char id[4], const char* want) { return std::memcmp(id, want, 4) == 0; }
}  // namespace

bool IsCdFormat(const WAVEFORMATEX& f) {
  return f.wFormatTag == 1 && f.nChannels == kChannels && f.wBitsPerSample == kBitsPerSample &&
         f.nSamplesPerSec == kSampleRate;
}

void WaveFile::Unload() {
  file_.reset();
  preloadData_.clear();
  preloadData_.shrink_to_fit();
  havePreloadData_ = false;
}

bool WaveFile::Load(const char* fileName) {
  Unload();
  file_ = OpenFile(fileName, "rb");
  if (!file_) return false;
  if (!Parse()) {
    Unload();
    return false;
  }
  return true;
}

bool WaveFile::Parse() {
  std::FILE* f = file_.get();
  const long long fileSize = FileSize(f);
  if (fileSize < 0) return false;
  char id[4];
  uint32_t size = 0;
  if (!ReadId(f, id) || !Is(id, "RIFF") || !ReadU32(f, size)) return false;
  if (!ReadId(f, id) || !Is(id, "WAVE")) return false;
  if (!ReadId(f, id) || !Is(id, "fmt ") || !ReadU32(f, size) || size < kMinFmtBytes) return false;
  // A format chunk that claims more than the file holds is refused before allocating.
  if (ftello(f) + static_cast<long long>(size) > fileSize) return false;
  std::vector<uint8_t> fmt(size);
  if (std::fread(fmt.data(), 1, size, f) != size) return false;
  fmtChunk_ = std::move(fmt);
  format_ = WAVEFORMATEX{};
  std::memcpy(&format_, fmtChunk_.data(), std::min<size_t>(fmtChunk_.size(), sizeof format_));

  for (;;) {
    if (!ReadId(f, id) || !ReadU32(f, size)) return false;
    if (Is(id, "data")) break;
    if (ftello(f) + static_cast<long long>(size) > fileSize) return false;
    if (fseeko(f, size, SEEK_CUR) != 0) return false;
  }
  const long long offset = ftello(f);
  if (offset < 0 || offset + static_cast<long long>(size) > fileSize) return false;
  if (!IsCdFormat(format_)) return false;
  dataOffset_ = static_cast<uint32_t>(offset);
  dataSize_ = size;
  position_ = dataOffset_;
  startFrame_ = 0;
  loop_ = 0;
  endFrame_ = dataSize_ / kBytesPerFrame;
  finished_ = false;
  if (preload_) {
    try {
      preloadData_.resize(dataSize_);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (std::fread(preloadData_.data(), 1, dataSize_, f) != dataSize_) return false;
    havePreloadData_ = true;
    fseeko(f, dataOffset_, SEEK_SET);
  }
  return true;
}

void WaveFile::SetParam(uint32_t startFrame, uint32_t endFrame, uint32_t loop) {
  startFrame_ = startFrame;
  endFrame_ = endFrame;
  loop_ = loop;
}

void WaveFile::PositionFile() {
  if (file_) fseeko(file_.get(), static_cast<off_t>(position_), SEEK_SET);
}

void WaveFile::Rewind() {
  position_ = uint64_t{dataOffset_} + uint64_t{startFrame_} * kBytesPerFrame;
  finished_ = false;
  PositionFile();
}

void WaveFile::Seek(uint32_t frame) {
  position_ = uint64_t{dataOffset_} + (uint64_t{startFrame_} + frame) * kBytesPerFrame;
  PositionFile();
}

uint32_t WaveFile::Deliver(uint8_t* buffer, uint32_t bytes) {
  uint32_t got = 0;
  if (preload_) {
    // Served from memory, never beyond the data chunk whatever the end frame says.
    const uint64_t at = position_ - dataOffset_;
    if (at < preloadData_.size()) {
      got = static_cast<uint32_t>(std::min<uint64_t>(bytes, preloadData_.size() - at));
      std::memcpy(buffer, preloadData_.data() + at, got);
    }
  } else {
    got = static_cast<uint32_t>(std::fread(buffer, 1, bytes, file_.get()));
  }
  position_ += got;
  return got;
}

uint32_t WaveFile::Read(uint8_t* buffer, uint32_t bytes) {
  if (!file_ || std::feof(file_.get()) || finished_ || (preload_ && !havePreloadData_)) return 0;
  std::memset(buffer, 0, bytes);
  const uint64_t frame = (position_ - dataOffset_) / kBytesPerFrame;
  if (frame + bytes / kBytesPerFrame <= endFrame_) return Deliver(buffer, bytes);

  const uint64_t remain = frame < endFrame_ ? (endFrame_ - frame) * kBytesPerFrame : 0;
  const uint32_t got = remain ? Deliver(buffer, static_cast<uint32_t>(remain)) : 0;
  if (!loop_) {
    if (remain == 0) finished_ = true;
    return got;
  }
  Rewind();
  const uint64_t loopBytes =
      endFrame_ > startFrame_ ? uint64_t{endFrame_ - startFrame_} * kBytesPerFrame : 0;
  const uint32_t rest = static_cast<uint32_t>(std::min<uint64_t>(bytes - got, loopBytes));
  if (rest) Deliver(buffer + got, rest);
  return bytes;
}

}  // namespace sonabus

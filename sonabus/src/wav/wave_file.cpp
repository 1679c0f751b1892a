/*
 * Reads a CD-format WAV file as a sample source. Load opens the file, and Parse checks the
 * RIFF/WAVE header, takes the format chunk that must come first, walks to the data chunk and
 * refuses any format that is not CD. Read then serves the data between a start and an end frame,
 * from the file or from an in-memory copy, and wraps back to the start frame when looping. Parse
 * resets the frames and the loop count, so SetParam must come after Load, and SetPreload must come
 * before Load for the copy to be made. A mutex-guarded list of device and inode pairs records each
 * file a WaveFile holds, and IsLoadedByAWaveFile consults it.
 */
#include "wav/wave_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>

#include "fileio/open.h"
#include "fileio/riff.h"
#include "fileio/write.h"

#include "core/cd_format.h"

namespace velmora::sonabus {

namespace {
constexpr uint32_t kMinFmtBytes = 16;

// The files WaveFile objects of this process have loaded, by device and inode, so that
// no render writes over a file a chain is reading.
// (A type of this file only, so that no container instantiation is exported.)
struct LoadedFile {
  std::pair<dev_t, ino_t> identity;
};
std::mutex g_loadedMutex;
// Gets one entry per successful Load, so two WaveFiles on one file give two entries; Unload erases
// one, and the file counts as loaded until both are unloaded.
std::vector<LoadedFile> g_loadedFiles;

auto FindLoaded(const std::pair<dev_t, ino_t>& identity) {
  return std::find_if(g_loadedFiles.begin(), g_loadedFiles.end(),
                      [&](const LoadedFile& f) { return f.identity == identity; });
}

// Works from the open handle, so the pair matches a later stat of any name for the same file; a
// null handle or a failed fstat gives nullopt, and Load then registers nothing.
std::optional<std::pair<dev_t, ino_t>> IdentityOf(std::FILE* f) {
  struct stat info {};
  if (f == nullptr || fstat(fileno(f), &info) != 0) return std::nullopt;
  return std::make_pair(info.st_dev, info.st_ino);
}
}  // namespace

bool IsLoadedByAWaveFile(const char* fileName) {
  struct stat info {};
  // stat follows the path, so "dir/./a.wav" and "dir/a.wav" give one device and inode; a null or
  // missing name gives false.
  if (fileName == nullptr || stat(fileName, &info) != 0) return false;
  const std::lock_guard<std::mutex> lock(g_loadedMutex);
  return FindLoaded({info.st_dev, info.st_ino}) != g_loadedFiles.end();
}

bool IsCdFormat(const WAVEFORMATEX& f) {
  return f.wFormatTag == 1 && f.nChannels == kChannels && f.wBitsPerSample == kBitsPerSample &&
         f.nSamplesPerSec == kSampleRate;
}

WaveFile::~WaveFile() { Unload(); }

// Drops the registry entry before closing the file and frees the preload copy; with nothing loaded
// it only clears, so the destructor, Load and a failed Parse can all call it.
void WaveFile::Unload() {
  if (identity_) {
    const std::lock_guard<std::mutex> lock(g_loadedMutex);
    const auto it = FindLoaded(*identity_);
    if (it != g_loadedFiles.end()) g_loadedFiles.erase(it);
    identity_.reset();
  }
  file_.reset();
  preloadData_.clear();
  preloadData_.shrink_to_fit();
  havePreloadData_ = false;
}

bool WaveFile::Load(const char* fileName) {
  Unload();
  // Only a regular file: a FIFO or a device would block the open or never end.
  if (fileName == nullptr || *fileName == 0) return false;
  file_ = fileio::OpenRegularFile(fileName);
  if (!file_) return false;
  if (!Parse()) {
    Unload();
    return false;
  }
  // Registered only after Parse succeeded, so a refused file never shows as loaded.
  identity_ = IdentityOf(file_.get());
  if (identity_) {
    const std::lock_guard<std::mutex> lock(g_loadedMutex);
    g_loadedFiles.push_back({*identity_});
  }
  return true;
}

bool WaveFile::Parse() {
  std::FILE* f = file_.get();
  const int fd = fileno(f);
  const long long fileSize = fileio::FileSize(fd);
  if (fileSize < 0) return false;
  fileio::RiffWalker walker = fileio::RiffWalker::OverFile(fd);
  std::array<char, 4> form{};
  if (!walker.ReadRiffHeader(&form, nullptr) || std::memcmp(form.data(), "WAVE", 4) != 0) {
    return false;
  }
  // The format chunk must come first; one that claims more than the file holds is
  // refused before allocating.
  fileio::RiffChunk chunk;
  if (!walker.Next(&chunk) || !chunk.Is("fmt ") || chunk.size < kMinFmtBytes) return false;
  // A chunk claiming about 4 GiB in a 1 MB file is refused here rather than allocated.
  if (chunk.bodyEnd() > static_cast<uint64_t>(fileSize)) return false;
  std::vector<uint8_t> fmt(chunk.size);
  if (!fileio::ReadAllAt(fd, fmt.data(), fmt.size(), static_cast<long long>(chunk.bodyOffset))) {
    return false;
  }
  fmtChunk_ = std::move(fmt);
  format_ = WAVEFORMATEX{};
  // At most sizeof format_ bytes are copied; a 16-byte chunk leaves the later fields zero from the
  // line above.
  std::memcpy(&format_, fmtChunk_.data(), std::min<size_t>(fmtChunk_.size(), sizeof format_));

  for (;;) {
    if (!walker.Next(&chunk)) return false;
    if (chunk.Is("data")) break;
    if (chunk.bodyEnd() > static_cast<uint64_t>(fileSize)) return false;
  }
  const uint64_t offset = chunk.bodyOffset;
  const uint32_t size = chunk.size;
  // dataOffset_ is 32-bit, so a larger offset is refused; example: 1000 data bytes at offset 44
  // pass in a 1044-byte file and fail in a 1043-byte one.
  if (offset + size > static_cast<uint64_t>(fileSize) || offset > UINT32_MAX) return false;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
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

// Does not move position_; Rewind or Seek puts the reader on the new start frame.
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

  // Example in frames: at frame 180 with end frame 200 and a 50-frame request, remain covers 20
  // frames and those are delivered first.
  const uint64_t remain = frame < endFrame_ ? (endFrame_ - frame) * kBytesPerFrame : 0;
  const uint32_t got = remain ? Deliver(buffer, static_cast<uint32_t>(remain)) : 0;
  if (!loop_) {
    // A call that finds nothing left returns 0 and sets finished_, so later calls return 0 until
    // Rewind.
    if (remain == 0) finished_ = true;
    return got;
  }
  Rewind();
  const uint64_t loopBytes =
      endFrame_ > startFrame_ ? uint64_t{endFrame_ - startFrame_} * kBytesPerFrame : 0;
  // The rest comes from the start frame on, capped at one loop length; example in frames: 20 got
  // of 50 wanted, a 10-frame loop adds 10, the other 20 stay silent, and the full 50 is still
  // returned.
  const uint32_t rest = static_cast<uint32_t>(std::min<uint64_t>(bytes - got, loopBytes));
  if (rest) Deliver(buffer + got, rest);
  return bytes;
}

}  // namespace velmora::sonabus

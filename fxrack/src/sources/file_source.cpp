/*
 * Loads a PCM WAV file by walking its RIFF chunks for the first fmt chunk and a data chunk after
 * it. It then either converts the whole data chunk into an internal float cache or keeps the open
 * file and converts pieces on each read. Every public method takes mutex_, so Read on the feeding
 * thread never interleaves with loading, seeking or range changes from callers. Read picks
 * ReadFromCache or ReadFromFile by whether cache_ is empty, and both play start_..end_, wrapping
 * to start_ when looping. FeedStep drives Read from SourceObject's thread and passes each block
 * on.
 */
#include "sources/file_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "core/globals.h"
#include "core/result.h"
#include "core/sample_format.h"
#include "dsp/primitives.h"
#include "fileio/bytes.h"
#include "fileio/riff.h"
#include "fileio/write.h"

namespace velmora::fxrack {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kPcmRecordBytes = 16;
constexpr size_t kExtensibleRecordBytes = 40;
// File frames read at a time when playing from the file.
constexpr size_t kReadChunkFrames = 16384;
// No audio format uses a lower rate; one below it only makes a tiny file take hours of
// converting and gigabytes of frames.
constexpr uint32_t kLowestRate = 1000;

// The PCM format of a fmt chunk body, or false for anything this source cannot play.
bool ParseFormat(const std::vector<uint8_t>& body, PcmFormat* format) {
  // Every field read below lies in the first 16 bytes, stored little-endian, so a shorter body
  // cannot be parsed.
  if (body.size() < kPcmRecordBytes) return false;
  uint16_t tag = fileio::ReadLe16(&body[0]);
  const uint16_t channels = fileio::ReadLe16(&body[2]);
  const uint32_t rate = fileio::ReadLe32(&body[4]);
  const uint16_t blockAlign = fileio::ReadLe16(&body[12]);
  const uint16_t bits = fileio::ReadLe16(&body[14]);
  // An extensible record names its real format in the first two bytes of its sub-format.
  if (tag == kFormatExtensible && body.size() >= kExtensibleRecordBytes) tag = fileio::ReadLe16(&body[24]);
  // An extensible record shorter than 40 bytes keeps its extensible tag and is refused here.
  if (tag != kFormatPcm) return false;
  *format = PcmFormat{rate, channels, bits};
  // The header's block size must equal what rate, channels and bits imply, because the reads step
  // through the data in BlockAlign() bytes per frame.
  return format->Valid() && rate >= kLowestRate && blockAlign == format->BlockAlign();
}

}  // namespace

int32_t FileSource::Load(const std::string& path) {
  std::lock_guard lock(mutex_);
  // The previous file is closed first, so any failure below leaves the source empty (loaded_
  // false) rather than still holding the old file.
  CloseLocked();
  fileio::UniqueFd file = fileio::OpenRegularFd(path);
  if (!file) return FXRACK_LOAD_CANNOT_OPEN;
  // The file size clamps the data chunk's declared size below; a size of zero or less makes the
  // available length 0.
  const long long fileSize = fileio::FileSize(file.get());

  fileio::RiffWalker walker = fileio::RiffWalker::OverFile(file.get());
  std::array<char, 4> form{};
  if (!walker.ReadRiffHeader(&form, nullptr) || std::memcmp(form.data(), "WAVE", 4) != 0)
    return FXRACK_LOAD_NOT_USABLE_WAVE;
  bool haveFormat = false, haveData = false;
  Layout layout;
  fileio::RiffChunk chunk;
  // The scan stops at the data chunk. A data chunk met before any fmt chunk is passed over, and a
  // second fmt chunk is ignored.
  while (!haveData && walker.Next(&chunk)) {
    if (chunk.Is("fmt ") && !haveFormat) {
      // Only up to 40 bytes of the body are read, enough for the extensible record.
      std::vector<uint8_t> body(std::min<uint32_t>(chunk.size, kExtensibleRecordBytes));
      if (!fileio::ReadAllAt(file.get(), body.data(), body.size(),
                             static_cast<long long>(chunk.bodyOffset)) ||
          !ParseFormat(body, &layout.format))
        return FXRACK_LOAD_NOT_USABLE_WAVE;
      haveFormat = true;
    } else if (chunk.Is("data") && haveFormat) {
      // A size that runs beyond the file (a cut-off recording) ends where the file ends.
      const uint64_t available =
          fileSize > 0 && static_cast<uint64_t>(fileSize) > chunk.bodyOffset
              ? static_cast<uint64_t>(fileSize) - chunk.bodyOffset
              : 0;
      layout.dataOffset = chunk.bodyOffset;
      layout.dataBytes = std::min<uint64_t>(chunk.size, available);
      // Trimmed to whole frames: with 16-bit stereo (block 4) and 1003 bytes available, 1000 bytes
      // (250 frames) remain.
      layout.dataBytes -= layout.dataBytes % layout.format.BlockAlign();
      haveData = true;
    }
  }
  if (!haveData) return FXRACK_LOAD_NOT_USABLE_WAVE;

  const uint64_t fileFrames = layout.dataBytes / layout.format.BlockAlign();
  const int64_t internalFrames = static_cast<int64_t>(
      std::min<uint64_t>(InternalFramesFor(fileFrames, layout.format.rate), INT32_MAX));
  if (cacheAllowed_ && internalFrames < CacheLimit()) {
    try {
      // The raw bytes and the float cache exist together during conversion. A failed allocation of
      // either returns FXRACK_LOAD_NO_MEMORY with the source already closed.
      std::vector<uint8_t> raw(layout.dataBytes);
      if (!fileio::ReadAllAt(file.get(), raw.data(), raw.size(),
                             static_cast<long long>(layout.dataOffset)))
        return FXRACK_LOAD_NOT_USABLE_WAVE;
      std::vector<float> cache(FloatsFor(internalFrames));
      PcmToInternal(raw.data(), fileFrames, layout.format, cache.data(), scratch_);
      // The cache is moved in only after conversion finishes, so a failed load never leaves a
      // partial cache.
      cache_ = std::move(cache);
    } catch (const std::bad_alloc&) {
      return FXRACK_LOAD_NO_MEMORY;
    }
  } else {
    // Only an uncached source keeps the descriptor. A cached one lets `file` close when Load
    // returns, so ReadData then returns false.
    file_ = std::move(file);
  }
  layout_ = layout;
  dataFrames_ = internalFrames;
  start_ = 0;
  // A new load plays the whole data once until SetRange says otherwise.
  end_ = internalFrames;
  loop_ = false;
  position_ = 0;
  loaded_ = true;
  return FXRACK_LOADED;
}

void FileSource::CloseFile() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

void FileSource::CloseLocked() {
  // Resets everything except cacheAllowed_, which carries over to later loads.
  file_ = fileio::UniqueFd();
  cache_ = {};
  layout_ = Layout{};
  dataFrames_ = start_ = end_ = position_ = 0;
  loop_ = false;
  loaded_ = false;
  readFailed_ = false;
}

bool FileSource::readFailed() const {
  std::lock_guard lock(mutex_);
  return readFailed_;
}

void FileSource::SetRange(int32_t start, int32_t end, int32_t loop) {
  std::lock_guard lock(mutex_);
  start_ = std::max<int32_t>(start, 0);
  // start_ is not clamped above, so a start at or past end_ gives a range that Read treats as
  // empty.
  end_ = end == 0 ? dataFrames_ : std::min<int64_t>(end, dataFrames_);
  loop_ = loop != 0;
}

void FileSource::SetCacheAllowed(bool allowed) {
  std::lock_guard lock(mutex_);
  cacheAllowed_ = allowed;
}

int32_t FileSource::DataFrames() const {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(dataFrames_);
}

bool FileSource::cached() const {
  std::lock_guard lock(mutex_);
  return !cache_.empty();
}

void FileSource::SetPos(int32_t position) {
  std::lock_guard lock(mutex_);
  // The position is relative to the range start. A result past end_ is handled by the next Read:
  // it wraps to start_ when looping and otherwise delivers nothing.
  position_ = start_ + std::max<int32_t>(position, 0);
}

int32_t FileSource::PrepareToPlay() {
  std::lock_guard lock(mutex_);
  if (!loaded_) return FXRACK_NOTHING_TO_DO;
  position_ = start_;
  return FXRACK_OK;
}

int32_t FileSource::Read(int32_t frames, float* buffer) {
  if (frames <= 0) return 0;
  std::lock_guard lock(mutex_);
  // An empty range delivers 0 frames, which FeedStep reports as finished.
  if (!loaded_ || end_ <= start_) return 0;
  return cache_.empty() ? ReadFromFile(frames, buffer) : ReadFromCache(frames, buffer);
}

int32_t FileSource::ReadFromCache(int32_t frames, float* buffer) {
  int64_t delivered = 0;
  while (delivered < frames) {
    // A position before start_ always jumps to start_. One at or past end_ jumps there only when
    // looping, and otherwise ends the read short.
    if (position_ >= end_ || position_ < start_) {
      if (!loop_ && position_ >= end_) break;
      position_ = start_;
    }
    // Each pass copies up to the range end. For example, with 1000 frames wanted, 300 left before
    // end_ and looping on, 300 are copied and the next pass copies 700 from start_.
    const int64_t count = std::min<int64_t>(frames - delivered, end_ - position_);
    // A null buffer advances the position without copying.
    if (buffer)
      dsp::Copy(cache_.data() + FloatsFor(position_), buffer + FloatsFor(delivered),
                FloatsFor(count));
    delivered += count;
    position_ += count;
  }
  return static_cast<int32_t>(delivered);
}

int32_t FileSource::ReadFromFile(int32_t frames, float* buffer) {
  const PcmFormat& format = layout_.format;
  const uint32_t blockAlign = format.BlockAlign();
  const uint64_t fileFrames = layout_.dataBytes / blockAlign;
  int64_t delivered = 0;
  bool stalled = false;
  while (delivered < frames) {
    if (position_ >= end_ || position_ < start_) {
      if (!loop_ && position_ >= end_) break;
      position_ = start_;
    }
    const int64_t wanted = std::min<int64_t>(frames - delivered, end_ - position_);
    const uint64_t first = static_cast<uint64_t>(FromInternalFrames(position_, format.rate));
    // The smallest of what is wanted, one read chunk, and what is left of the trimmed data, so one
    // pass reads at most 16384 file frames.
    uint64_t count = std::min<uint64_t>(
        {static_cast<uint64_t>(FromInternalFrames(wanted, format.rate)), kReadChunkFrames,
         fileFrames > first ? fileFrames - first : 0});
    // The same stretch measured in internal frames; this is what the position and the delivered
    // count advance by.
    const int64_t produced = ToInternalFrames(static_cast<int64_t>(count), format.rate);
    if (produced == 0) {
      // Less than one file frame is left of the range: it counts as played. A range that
      // holds no whole file frame at all delivers nothing, looping or not.
      if (stalled) break;
      // A second pass in a row that produces nothing ends the read, so a looping range with no
      // whole file frame cannot spin forever.
      stalled = true;
      position_ += wanted;
      continue;
    }
    stalled = false;
    // With a null buffer the frames are skipped without touching the disk.
    if (buffer) {
      raw_.resize(count * blockAlign);
      if (!fileio::ReadAllAt(file_.get(), raw_.data(), raw_.size(),
                             static_cast<long long>(layout_.dataOffset + first * blockAlign))) {
        // Stays set until the next Load or CloseFile clears it.
        readFailed_ = true;
        break;  // the file shrank under us: what is gone has ended
      }
      PcmToInternal(raw_.data(), count, format, buffer + FloatsFor(delivered), scratch_);
    }
    delivered += produced;
    position_ += produced;
  }
  return static_cast<int32_t>(delivered);
}

FileSource::Layout FileSource::layout() const {
  std::lock_guard lock(mutex_);
  return layout_;
}

bool FileSource::ReadData(uint64_t offset, uint8_t* out, size_t bytes) const {
  std::lock_guard lock(mutex_);
  // The offset is checked first so that dataBytes - offset cannot wrap below zero. Without a
  // descriptor (cached or not loaded) the call answers false.
  if (!file_ || offset > layout_.dataBytes || bytes > layout_.dataBytes - offset) return false;
  return fileio::ReadAllAt(file_.get(), out, bytes,
                           static_cast<long long>(layout_.dataOffset + offset));
}

SourceObject::Step FileSource::FeedStep() {
  const int32_t wanted = RequestNext();
  if (wanted <= 0) return Step::kIdle;
  // block_ is reallocated only when the request size changes and is otherwise zeroed in place, so
  // frames Read leaves unwritten pass on as silence.
  if (block_.size() != FloatsFor(wanted)) block_.assign(FloatsFor(wanted), 0.0f);
  else dsp::Zero(block_.data(), block_.size());
  const int32_t got = Read(wanted, block_.data());
  // Zero frames (range played out, empty range, or a read failure at once) ends this source's
  // feeding.
  if (got == 0) return Step::kFinished;
  PassOn(got, block_.data());
  return Step::kFed;
}

}  // namespace velmora::fxrack

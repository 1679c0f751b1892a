#include "playback/cross_fade.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>

#include <unistd.h>

#include "core/cd_format.h"
#include "core/sample_math.h"
#include "fileio/open.h"
#include "fileio/replace.h"
#include "fileio/wav_header.h"
#include "fileio/write.h"
#include "wav/wave_file.h"

namespace velmora::sonabus {

namespace {

// Bytes of `seconds` seconds, or 0 when that is not a usable length.
uint64_t FadeBytes(int32_t seconds) {
  return seconds > 0 ? uint64_t{static_cast<uint32_t>(seconds)} * kBytesPerSecond : 0;
}

// a fades out while b fades in, frame by frame: t = 2k / (seconds * 88200).
void MixLinear(std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t seconds) {
  const double span = double{static_cast<double>(seconds)} * 2.0 * kSampleRate;
  const size_t frames = a.size() / kBytesPerFrame;
  for (size_t k = 0; k < frames; ++k) {
    const double t = 2.0 * static_cast<double>(k) / span;
    for (size_t c = 0; c < kChannels; ++c) {
      uint8_t* out = a.data() + k * kBytesPerFrame + 2 * c;
      const int32_t faded = TruncToInt32(LoadSample(out) * (1.0 - t)) +
                            TruncToInt32(LoadSample(b.data() + k * kBytesPerFrame + 2 * c) * t);
      StoreSample(out, static_cast<int16_t>(static_cast<uint16_t>(faded)));
    }
  }
}

}  // namespace

std::optional<CrossFadeBlock> BuildCrossFade(const char* first, const char* second,
                                             int32_t seconds) {
  const uint64_t n = FadeBytes(seconds);
  if (n == 0 || !first || !second) return std::nullopt;
  WaveFile a;
  WaveFile b;
  if (!a.Load(first) || !b.Load(second)) return std::nullopt;
  // Each file must hold the whole fade.
  if (n > a.dataSize() || n > b.dataSize()) return std::nullopt;
  CrossFadeBlock block;
  block.firstDataOffset = a.dataOffset();
  block.firstDataSize = a.dataSize();
  block.secondDataOffset = b.dataOffset();
  block.secondDataSize = b.dataSize();
  std::vector<uint8_t> in;
  try {
    block.samples.assign(n, 0);
    in.assign(n, 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const auto fadeFrames = static_cast<uint32_t>(n / kBytesPerFrame);
  a.Seek(a.dataSize() / kBytesPerFrame - fadeFrames);
  if (a.Read(block.samples.data(), static_cast<uint32_t>(n)) != n) return std::nullopt;
  if (b.Read(in.data(), static_cast<uint32_t>(n)) != n) return std::nullopt;
  MixLinear(block.samples, in, seconds);
  return block;
}

bool CrossFadePreview::Start(const char* first, const char* second, int32_t seconds,
                             int32_t device) {
  std::optional<CrossFadeBlock> block = BuildCrossFade(first, second, seconds);
  if (!block) return false;
  Stop();
  try {
    sound_ = std::make_unique<MemorySource>(std::move(block->samples));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!engine_.Connect(sound_.get(), device)) {
    sound_.reset();
    return false;
  }
  engine_.Play();
  return true;
}

void CrossFadePreview::Stop() {
  if (!sound_) return;
  // Only the engine's connection to the cross-fade is ended; a chain connected since
  // stays.
  if (engine_.source() == sound_.get()) engine_.Disconnect();
  sound_.reset();
}

namespace {

constexpr size_t kCopyBytes = 1 << 16;

// Copies `size` bytes from `offset` of `from` to the end of `to`.
bool CopyRange(int from, uint64_t offset, uint64_t size, std::FILE* to) {
  std::vector<uint8_t> piece(kCopyBytes);
  while (size > 0) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(size, piece.size()));
    if (!fileio::ReadAllAt(from, piece.data(), count, static_cast<long long>(offset)) ||
        !fileio::WriteAll(to, piece.data(), count))
      return false;
    offset += count;
    size -= count;
  }
  return true;
}

// The new version of a file: its header, then the data ranges given, then whatever
// followed the data chunk (other chunks keep their place after it), with both sizes set.
struct DataPiece {
  int fd;  // -1: from `bytes`
  uint64_t offset;
  uint64_t size;
  const uint8_t* bytes;
};

bool WriteVersion(int fd, uint32_t dataOffset, uint32_t dataSize,
                  std::initializer_list<DataPiece> pieces, std::FILE* out) {
  const long long fileSize = fileio::FileSize(fd);
  const uint64_t dataEnd = uint64_t{dataOffset} + dataSize;
  if (fileSize < 0 || dataEnd > static_cast<uint64_t>(fileSize)) return false;
  uint64_t newData = 0;
  if (!CopyRange(fd, 0, dataOffset, out)) return false;
  for (const DataPiece& p : pieces) {
    const bool ok = p.fd >= 0 ? CopyRange(p.fd, p.offset, p.size, out)
                              : fileio::WriteAll(out, p.bytes + p.offset, p.size);
    if (!ok) return false;
    newData += p.size;
  }
  if (!CopyRange(fd, dataEnd, static_cast<uint64_t>(fileSize) - dataEnd, out)) return false;
  const uint64_t total = uint64_t{dataOffset} + newData + (static_cast<uint64_t>(fileSize) - dataEnd);
  return fileio::WriteLe32At(out, 4, static_cast<uint32_t>(total - 8)) &&
         fileio::WriteLe32At(out, static_cast<long long>(dataOffset) - 4,
                             static_cast<uint32_t>(newData)) &&
         std::fflush(out) == 0;
}

// Puts both new versions in place. Should the second rename fail after the first
// succeeded, the first file's old version comes back from a link made beforehand.
bool CommitBoth(fileio::ReplacementFile& first, fileio::ReplacementFile& second) {
  const std::string backup = first.temporaryPath() + ".old";
  const bool haveBackup = ::link(first.finalPath().c_str(), backup.c_str()) == 0;
  if (!first.Commit()) {
    if (haveBackup) ::unlink(backup.c_str());
    return false;
  }
  const bool ok = second.Commit();
  if (haveBackup) {
    if (!ok) {
      ::rename(backup.c_str(), first.finalPath().c_str());
    } else {
      ::unlink(backup.c_str());
    }
  }
  return ok;
}

}  // namespace

bool WriteCrossFade(const char* first, const char* second, int32_t seconds) {
  if (!first || !second) return false;
  // Both files must be writable regular files, and two different files.
  fileio::UniqueFd a = fileio::OpenRegularFd(first, fileio::Access::kReadWrite);
  fileio::UniqueFd b = fileio::OpenRegularFd(second, fileio::Access::kReadWrite);
  if (!a || !b || fileio::SameFile(first, second)) return false;
  std::optional<CrossFadeBlock> fade = BuildCrossFade(first, second, seconds);
  if (!fade) return false;
  const uint64_t n = fade->samples.size();
  const uint64_t half = n / 2;
  const uint8_t* block = fade->samples.data();

  fileio::ReplacementFile newFirst;
  fileio::ReplacementFile newSecond;
  if (!newFirst.Open(first) || !newSecond.Open(second)) return false;
  // The first file ends with the first half of the fade, the second starts with the
  // second half: together they are `seconds` shorter.
  const bool written =
      WriteVersion(a.get(), fade->firstDataOffset, fade->firstDataSize,
                   {{a.get(), fade->firstDataOffset, fade->firstDataSize - n, nullptr},
                    {-1, 0, half, block}},
                   newFirst.file()) &&
      WriteVersion(b.get(), fade->secondDataOffset, fade->secondDataSize,
                   {{-1, half, n - half, block},
                    {b.get(), fade->secondDataOffset + n, fade->secondDataSize - n, nullptr}},
                   newSecond.file());
  return written && CommitBoth(newFirst, newSecond);
}

}  // namespace velmora::sonabus

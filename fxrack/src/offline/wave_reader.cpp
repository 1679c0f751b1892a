#include "offline/wave_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/sample_format.h"
#include "fileio/riff.h"
#include "fileio/write.h"

namespace fxrack {

bool WaveReader::Open(const std::string& path) {
  fd_ = fileio::OpenRegularFd(path);
  if (!fd_) return false;
  const long long fileSize = fileio::FileSize(fd_.get());
  fileio::RiffWalker walker = fileio::RiffWalker::OverFile(fd_.get());
  std::array<char, 4> form{};
  uint32_t riffSize = 0;
  if (!walker.ReadRiffHeader(&form, &riffSize) || std::memcmp(form.data(), "WAVE", 4) != 0) {
    return false;
  }
  bool haveFormat = false;
  fileio::RiffChunk chunk;
  while (walker.Next(&chunk)) {
    if (chunk.Is("fmt ") && chunk.size >= 16) {
      uint8_t f[16];
      if (!fileio::ReadAllAt(fd_.get(), f, sizeof f, static_cast<long long>(chunk.bodyOffset))) {
        return false;
      }
      const uint16_t tag = f[0] | f[1] << 8;
      format_.channels = static_cast<uint16_t>(f[2] | f[3] << 8);
      format_.rate = f[4] | f[5] << 8 | f[6] << 16 | uint32_t(f[7]) << 24;
      format_.bits = static_cast<uint16_t>(f[14] | f[15] << 8);
      haveFormat = tag == 1 && format_.Valid();
      if (!haveFormat) return false;
    } else if (chunk.Is("data") && haveFormat) {
      dataOffset_ = chunk.bodyOffset;
      // A size field that runs past the end of the file counts what is there.
      const uint64_t available =
          fileSize > 0 && uint64_t(fileSize) > dataOffset_ ? uint64_t(fileSize) - dataOffset_ : 0;
      pcmFrames_ = std::min<uint64_t>(chunk.size, available) / format_.BlockAlign();
      frames_ = ToInternalFrames(static_cast<int64_t>(pcmFrames_), format_.rate);
      return true;
    }
  }
  return false;
}

int64_t WaveReader::Read(int64_t position, int64_t frames, float* out) {
  std::fill(out, out + FloatsFor(frames), 0.0f);
  if (position < 0 || frames <= 0 || position >= frames_) return 0;
  const int64_t wanted = std::min(frames, frames_ - position);
  // The PCM frames that cover the wanted internal frames, one more for interpolation.
  const uint64_t first = static_cast<uint64_t>(FromInternalFrames(position, format_.rate));
  const uint64_t count = std::min<uint64_t>(
      static_cast<uint64_t>(FromInternalFrames(wanted, format_.rate)) + 2, pcmFrames_ - first);
  const size_t bytes = count * format_.BlockAlign();
  pcm_.resize(bytes);
  if (!fileio::ReadAllAt(fd_.get(), pcm_.data(), bytes,
                         static_cast<long long>(dataOffset_ + first * format_.BlockAlign()))) {
    return 0;
  }
  converted_.resize(FloatsFor(InternalFramesFor(count, format_.rate)) + 2);
  const size_t made = PcmToInternal(pcm_.data(), count, format_, converted_.data(), scratch_);
  const int64_t delivered = std::min<int64_t>(wanted, static_cast<int64_t>(made));
  std::copy_n(converted_.data(), FloatsFor(delivered), out);
  return delivered;
}

}  // namespace fxrack

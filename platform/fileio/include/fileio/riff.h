// The one RIFF chunk walker of the project. Odd-sized chunks are followed by a pad byte
// in standard files, but some writers leave it out; both are read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora::fileio {

struct RiffChunk {
  std::array<char, 4> id{};
  uint32_t size = 0;        // as declared; may run beyond the end of the bytes
  uint64_t bodyOffset = 0;  // offset of the first body byte (the header is 8 bytes before)

  bool Is(std::string_view fourcc) const;
  uint64_t headerOffset() const { return bodyOffset - 8; }
  uint64_t bodyEnd() const { return bodyOffset + size; }
};

class RiffWalker {
 public:
  // Walks a file through its descriptor with positioned reads (its position is not moved).
  static RiffWalker OverFile(int fd);
  // Walks bytes in memory (which must outlive the walker).
  static RiffWalker OverMemory(const uint8_t* data, size_t size);

  // Reads "RIFF", the RIFF size and the form type at offset 0 and moves to the first chunk; false when the bytes do not start so.
  bool ReadRiffHeader(std::array<char, 4>* form, uint32_t* riffSize);

  // Moves to a chunk header at `offset` (12 is the first chunk of a RIFF file).
  void Seek(uint64_t offset) { next_ = offset; }

  // The next chunk header; false at the end of the bytes or on a torn header. After an odd-sized chunk a zero pad byte is skipped when a chunk id follows it.
  bool Next(RiffChunk* chunk);

  // Offset of the next chunk header (after the last chunk returned and its pad byte).
  uint64_t position() const { return next_; }

  // Offset where the chunk after `chunk` starts: its body end, plus one when a pad byte followed by a chunk id is there.
  uint64_t FollowingOffset(const RiffChunk& chunk) const;

  // True for four bytes that can be a chunk id (printable ASCII).
  static bool LooksLikeId(const uint8_t id[4]);

 private:
  RiffWalker() = default;
  bool ReadAt(uint64_t offset, void* out, size_t size) const;

  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  size_t dataSize_ = 0;
  uint64_t next_ = 0;
};

}  // namespace velmora::fileio

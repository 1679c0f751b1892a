/*
 * Reads RIFF chunk headers from either a descriptor or a memory buffer through one bounds-checked
 * ReadAt, so the walking logic is the same for both sources. ReadRiffHeader checks the 12-byte
 * file header and sets the cursor to 12. Each Next reads an 8-byte header at the cursor and moves
 * the cursor on through FollowingOffset, which decides whether an odd-sized chunk is followed by a
 * pad byte. The cursor is the only state that changes between calls.
 */
#include "fileio/riff.h"

#include <cstring>

#include "fileio/bytes.h"
#include "fileio/write.h"

namespace velmora::fileio {

bool RiffChunk::Is(std::string_view fourcc) const {
  return fourcc.size() == 4 && std::memcmp(id.data(), fourcc.data(), 4) == 0;
}

RiffWalker RiffWalker::OverFile(int fd) {
  RiffWalker walker;
  walker.fd_ = fd;
  return walker;
}

RiffWalker RiffWalker::OverMemory(const uint8_t* data, size_t size) {
  RiffWalker walker;
  walker.data_ = data;
  walker.dataSize_ = size;
  return walker;
}

bool RiffWalker::ReadAt(uint64_t offset, void* out, size_t size) const {
  if (fd_ >= 0) {
    // Refuses an offset whose end would pass the largest signed 64-bit value, since the offset is
    // handed on as a long long.
    if (offset > static_cast<uint64_t>(INT64_MAX) - size) return false;
    return ReadAllAt(fd_, out, size, static_cast<long long>(offset));
  }
  // Offset and size are checked against the remaining bytes one at a time, so offset + size is
  // never computed and cannot overflow: with 100 bytes, offset 96 and size 8, 8 > 4 gives false.
  if (data_ == nullptr || offset > dataSize_ || size > dataSize_ - offset) return false;
  std::memcpy(out, data_ + offset, size);
  return true;
}

bool RiffWalker::LooksLikeId(const uint8_t id[4]) {
  for (int i = 0; i < 4; ++i) {
    if (id[i] < 0x20 || id[i] > 0x7e) return false;
  }
  return true;
}

bool RiffWalker::ReadRiffHeader(std::array<char, 4>* form, uint32_t* riffSize) {
  uint8_t header[12];
  if (!ReadAt(0, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0) return false;
  if (riffSize != nullptr) {
    *riffSize = ReadLe32(header + 4);
  }
  if (form != nullptr) std::memcpy(form->data(), header + 8, 4);
  next_ = 12;
  return true;
}

uint64_t RiffWalker::FollowingOffset(const RiffChunk& chunk) const {
  const uint64_t end = chunk.bodyEnd();
  if (chunk.size % 2 == 0) return end;
  // A zero byte cannot start a chunk id, so a zero followed by an id is the pad byte;
  // anything else means the writer left the pad out.
  uint8_t probe[5];
  // For a 3-byte body starting at 20 the end is 23: a zero at 23 followed by an id such as "LIST"
  // gives 24, anything else gives 23. Near the end of the bytes the 5-byte read fails and no pad
  // is assumed.
  if (ReadAt(end, probe, sizeof probe) && probe[0] == 0 && LooksLikeId(probe + 1)) return end + 1;
  return end;
}

bool RiffWalker::Next(RiffChunk* chunk) {
  uint8_t header[8];
  if (!ReadAt(next_, header, sizeof header)) return false;
  std::memcpy(chunk->id.data(), header, 4);
  chunk->size = ReadLe32(header + 4);
  chunk->bodyOffset = next_ + 8;
  next_ = FollowingOffset(*chunk);
  return true;
}

}  // namespace velmora::fileio

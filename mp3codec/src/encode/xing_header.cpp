#include "encode/xing_header.h"

#include <cstring>

namespace velmora::mp3codec {
namespace {

constexpr uint32_t kFramesFlag = 0x1;
constexpr uint32_t kBytesFlag = 0x2;
constexpr uint32_t kTocFlag = 0x4;
constexpr uint32_t kScaleFlag = 0x8;
constexpr size_t kTocBytes = 100;
// The info tag after the VBR scale: its checksum covers the frame up to its last two bytes.
constexpr size_t kInfoTagBytes = 36;
// The Xing id sits after the frame header and side information (at most 4 + 2 + 32).
constexpr size_t kXingSearchEnd = 48;

uint32_t GetBe32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Offset of the VBR scale field, or 0 when the frame has none.
size_t ScaleOffset(const uint8_t* frame, size_t size) {
  for (size_t at = 4; at + 8 <= size && at < kXingSearchEnd; ++at) {
    if (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0) {
      continue;
    }
    const uint32_t flags = GetBe32(frame + at + 4);
    if (!(flags & kScaleFlag)) return 0;
    size_t offset = at + 8;
    if (flags & kFramesFlag) offset += 4;
    if (flags & kBytesFlag) offset += 4;
    if (flags & kTocFlag) offset += kTocBytes;
    return offset + 4 <= size ? offset : 0;
  }
  return 0;
}

}  // namespace

uint16_t InfoTagCrc(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

bool SetVbrScale(uint8_t* frame, size_t size, int32_t scale) {
  const size_t offset = ScaleOffset(frame, size);
  if (!offset) return false;
  const size_t tagStart = offset + 4;
  const size_t crcAt = tagStart + kInfoTagBytes - 2;
  const bool hasTag = crcAt + 2 <= size;
  const bool crcValid =
      hasTag && InfoTagCrc(frame, crcAt) == (uint16_t{frame[crcAt]} << 8 | frame[crcAt + 1]);
  PutBe32(frame + offset, static_cast<uint32_t>(scale));
  if (crcValid) {
    const uint16_t crc = InfoTagCrc(frame, crcAt);
    frame[crcAt] = static_cast<uint8_t>(crc >> 8);
    frame[crcAt + 1] = static_cast<uint8_t>(crc);
  }
  return true;
}

}  // namespace velmora::mp3codec

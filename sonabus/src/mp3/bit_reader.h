// Reads big-endian bit fields from a byte buffer. The buffer must be followed by at least
// kBitReaderPadding readable bytes so that peeking past the end never leaves memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora::sonabus::mp3 {

constexpr size_t kBitReaderPadding = 16;

class BitReader {
 public:
  BitReader() = default;
  BitReader(const uint8_t* data, size_t bytes) : data_(data), limitBits_(bytes * 8) {}

  // The next n (0..24) bits without consuming them; bits past the limit read as zero
  // padding as long as the position stays within the padding.
  uint32_t Peek(int n) const {
    if (n == 0) return 0;
    const size_t byte = position_ >> 3;
    const uint32_t word = (uint32_t{data_[byte]} << 24) | (uint32_t{data_[byte + 1]} << 16) |
                          (uint32_t{data_[byte + 2]} << 8) | uint32_t{data_[byte + 3]};
    return (word << (position_ & 7)) >> (32 - n);
  }
  // 57 or more bits from the position on, left-aligned in 64 bits: one load serves a whole
  // Huffman pair with its escapes and signs.
  uint64_t Window() const {
    uint64_t w;
    std::memcpy(&w, data_ + (position_ >> 3), sizeof(w));
    return __builtin_bswap64(w) << (position_ & 7);
  }
  void Skip(int n) { position_ += static_cast<size_t>(n); }
  uint32_t Read(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  size_t Position() const { return position_; }
  void SetPosition(size_t bits) { position_ = bits; }
  size_t LimitBits() const { return limitBits_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t limitBits_ = 0;
  size_t position_ = 0;
};

}  // namespace velmora::sonabus::mp3

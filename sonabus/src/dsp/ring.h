// The 3-second ring of CD-format frames that Delay and Flanger keep their history in;
// every position is a byte offset taken modulo the ring size.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

class FrameRing {
 public:
  static constexpr uint32_t kBytes = 3 * kBytesPerSecond;  // 529200
  static constexpr uint32_t kStartWrite = 441000;         // 2.5 s into the ring

  bool allocated() const { return !bytes_.empty(); }
  void Allocate() { bytes_.assign(kBytes, 0); }
  void Clear() { std::memset(bytes_.data(), 0, bytes_.size()); }

  static uint32_t Wrap(int64_t offset) {
    const int64_t m = offset % kBytes;
    return static_cast<uint32_t>(m < 0 ? m + kBytes : m);
  }
  // Largest multiple of 4 not above v (also for negative v).
  static int64_t FloorToFrame(double v) {
    return static_cast<int64_t>(std::floor(v / kBytesPerFrame)) * kBytesPerFrame;
  }

  // Copies `n` bytes in at `pos`, in pieces across the ring's end.
  void Write(uint32_t pos, const uint8_t* data, uint32_t n) {
    while (n > 0) {
      const uint32_t piece = n < kBytes - pos ? n : kBytes - pos;
      if (data) {
        std::memcpy(bytes_.data() + pos, data, piece);
        data += piece;
      } else {
        std::memset(bytes_.data() + pos, 0, piece);
      }
      n -= piece;
      pos = 0;
    }
  }

  int16_t At(uint32_t pos) const { return LoadSample(bytes_.data() + pos); }
  void Set(uint32_t pos, int16_t v) { StoreSample(bytes_.data() + pos, v); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace velmora::sonabus

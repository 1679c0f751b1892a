// Sample conversions shared by the effects: the two ways a computed value goes back
// into a 16-bit sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velmora::sonabus {

// Truncation toward zero into 32 bits; values outside the range (and NaN) saturate
// instead of being undefined.
inline int32_t TruncToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Truncated toward zero and stored into 16 bits without clamping: 40000 wraps to -25536.
inline int16_t TruncWrap16(double v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(TruncToInt32(v))));
}

// Clamped to -32768..32767, then truncated toward zero.
inline int16_t ClampTrunc16(double v) {
  if (!(v == v)) return 0;
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<int16_t>(v);
}

inline int16_t LoadSample(const uint8_t* p) {
  int16_t s;
  std::memcpy(&s, p, sizeof s);
  return s;
}

inline void StoreSample(uint8_t* p, int16_t s) { std::memcpy(p, &s, sizeof s); }

}  // namespace velmora::sonabus

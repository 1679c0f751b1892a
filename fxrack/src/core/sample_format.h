// The one sample format every object of the library passes on: interleaved stereo
// frames of two 32-bit floats (left, right) at 44100 frames per second, full scale ±1.0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::fxrack {

inline constexpr uint32_t kInternalRate = 44100;
inline constexpr size_t kFloatsPerFrame = 2;
inline constexpr size_t kBytesPerFrame = kFloatsPerFrame * sizeof(float);

// The floats a buffer of `frames` internal frames holds.
inline constexpr size_t FloatsFor(int64_t frames) {
  return frames > 0 ? static_cast<size_t>(frames) * kFloatsPerFrame : 0;
}

// Frame counts between a PCM rate and the internal rate, both truncated.
inline constexpr int64_t ToInternalFrames(int64_t frames, uint32_t rate) {
  return rate ? frames * kInternalRate / rate : 0;
}
inline constexpr int64_t FromInternalFrames(int64_t frames, uint32_t rate) {
  return frames * rate / kInternalRate;
}

}  // namespace velmora::fxrack

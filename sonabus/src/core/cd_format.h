// The library's one working format: interleaved stereo 16-bit PCM at 44100 Hz.
#pragma once

#include <cstdint>

namespace velmora::sonabus {

constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerFrame = 4;
constexpr uint32_t kBytesPerSecond = kSampleRate * kBytesPerFrame;  // 176400
constexpr uint32_t kSinkBlockBytes = 4096;                          // what sinks pull
constexpr uint32_t kSinkBlockFrames = kSinkBlockBytes / kBytesPerFrame;

}  // namespace velmora::sonabus

// What the virtual sound card recorded: every stream appends what it played to the file
// named by VELMORA_AUDIO_OUT (set for these tests to "played.wav" in the test's folder).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/wav.h"

namespace velmora::fxrack::testing {

inline std::string RecordingPath() {
  const char* path = std::getenv("VELMORA_AUDIO_OUT");
  return path ? path : "";
}

// Bytes of sound the recording holds in this format; 0 when it holds another format
// (the next stream of this format replaces it) or does not exist.
inline size_t RecordedBytes(uint32_t rate, uint16_t channels, uint16_t bits) {
  const auto wav = testsupport::ReadWav(RecordingPath());
  if (!wav || wav->sampleRate != rate || wav->channels != channels ||
      wav->bitsPerSample != bits)
    return 0;
  return wav->data.size();
}

// The recording's bytes from `offset` on.
inline std::vector<uint8_t> RecordedSince(size_t offset) {
  const auto wav = testsupport::ReadWav(RecordingPath());
  if (!wav || wav->data.size() < offset) return {};
  return {wav->data.begin() + static_cast<std::ptrdiff_t>(offset), wav->data.end()};
}

}  // namespace velmora::fxrack::testing

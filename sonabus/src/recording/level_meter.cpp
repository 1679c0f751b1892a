/*
 * Passes each block on unchanged while recording its left and right peaks; every read shifts both
 * histories one place older, then stores the new block's peaks at the front.
 */
#include "recording/level_meter.h"

#include <algorithm>
#include <cstdlib>

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

namespace {
// |-32768| does not fit the 16-bit range the levels are given in.
constexpr int32_t kMaxLevel = 32767;
}

uint32_t LevelMeter::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = Pull(buffer, bytes);
  // Copying from the oldest end downwards moves each value before the one newer than it overwrites
  // it.
  for (int i = kHistory - 1; i > 0; --i) {
    left_[i].store(left_[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    right_[i].store(right_[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
  int32_t left = 0;
  int32_t right = 0;
  const uint32_t samples = std::min(got, bytes) / 2;
  for (uint32_t s = 0; s < samples; ++s) {
    const int32_t value = std::abs(int32_t{LoadSample(buffer + 2 * s)});
    // Samples alternate left and right, and even indices are left: a 4096-byte block gives 2048
    // samples, 1024 per channel.
    int32_t& peak = s % 2 == 0 ? left : right;
    peak = std::max(peak, value);
  }
  left_[0].store(std::min(left, kMaxLevel), std::memory_order_relaxed);
  right_[0].store(std::min(right, kMaxLevel), std::memory_order_relaxed);
  return got;
}

void LevelMeter::ResetHistory() {
  left_[0].store(0, std::memory_order_relaxed);
  right_[0].store(0, std::memory_order_relaxed);
}

}  // namespace velmora::sonabus

/*
 * Scales each channel of interleaved blocks by its volume and records each channel's absolute peak
 * per block in a 50-entry history, newest first, that Level reads from another thread under the
 * same mutex.
 */
#include "effects/master_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora::fxrack {

int32_t MasterVolume::Level(int32_t channel, int32_t age) const {
  if (channel < 0 || channel > 1 || age < 0 || age >= kHistory) return 0;
  float peak;
  {
    std::lock_guard<std::mutex> lock(historyMutex_);
    peak = peaks_[static_cast<size_t>(channel)][static_cast<size_t>(age)];
  }
  // Example: a peak of 0.5 gives 16384; not a number gives 0, and anything from 2147483647 upward
  // gives INT32_MAX.
  const double scaled = std::trunc(static_cast<double>(peak) * 32768.0);
  if (!(scaled < 2147483647.0)) return std::isnan(scaled) ? 0 : INT32_MAX;
  return static_cast<int32_t>(scaled);
}

int32_t MasterVolume::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const float left = left_;
  const float right = right_;
  float leftPeak = 0, rightPeak = 0;
  for (int32_t i = 0; i < frames; ++i) {
    buffer[2 * i] *= left;
    buffer[2 * i + 1] *= right;
    leftPeak = std::max(leftPeak, std::fabs(buffer[2 * i]));
    rightPeak = std::max(rightPeak, std::fabs(buffer[2 * i + 1]));
  }
  {
    std::lock_guard<std::mutex> lock(historyMutex_);
    // Every entry moves one place older and the oldest is dropped.
    for (auto& channel : peaks_) std::copy_backward(channel.begin(), channel.end() - 1, channel.end());
    peaks_[0][0] = leftPeak;
    peaks_[1][0] = rightPeak;
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

/*
 * Keeps a history of input peaks and ramps one gain across each block; the subclass decides only
 * the gain above the threshold.
 */
#include "effects/peak_dynamics.h"

#include <algorithm>
#include <cmath>

namespace velmora::fxrack {

void PeakDynamics::PushPeak(float peak) {
  std::copy_backward(peaks_.begin(), peaks_.end() - 1, peaks_.end());
  peaks_[0] = peak;
}

float PeakDynamics::PeakAt(double position) const {
  // Needs below + 1 inside the history; Process clamps the position to 1 .. 98 for that.
  const size_t below = static_cast<size_t>(position);
  const float fraction = static_cast<float>(position - static_cast<double>(below));
  return peaks_[below] + (peaks_[below + 1] - peaks_[below]) * fraction;
}

int32_t PeakDynamics::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  if (frames <= 0) return PassOn(frames, buffer);
  const size_t samples = 2 * static_cast<size_t>(frames);
  // One peak per 500 interleaved samples, the last piece possibly shorter: 512 frames (1024
  // samples) push three peaks.
  for (size_t start = 0; start < samples; start += kSamplesPerPeak) {
    const size_t end = std::min(samples, start + kSamplesPerPeak);
    float peak = 0;
    for (size_t i = start; i < end; ++i) peak = std::max(peak, std::fabs(buffer[i]));
    PushPeak(peak);
  }
  // How far back the attack reaches, in history entries; kept inside the history so that
  // both neighbours of the later position exist.
  double position = (static_cast<double>(attackMs_.get()) * 44.1 + frames) * 0.002;
  // Example: attack 100 ms and 512 frames give (4410 + 512) x 0.002 = 9.844, so the block starts
  // at entry 9.844 and ends at 8.844.
  position = std::clamp(position, 1.0, static_cast<double>(kHistory - 2));
  const float atStart = PeakAt(position);
  const float atEnd = PeakAt(position - 1);
  const float threshold = threshold_;
  if (!(atStart > threshold || atEnd > threshold)) return PassOn(frames, buffer);
  auto gain = [&](float peak) {
    return peak > threshold && peak > 0 ? GainAbove(peak, threshold) : 1.0f;
  };
  const float first = gain(atStart);
  // Frame i gets first + step x i, so the last frame stops one step short of the end gain.
  // Example: a limiter at 0.7 with peaks 1.4 and 0.7 ramps from 0.5 towards 1 over 512 frames.
  const float step = (gain(atEnd) - first) / static_cast<float>(frames);
  for (int32_t i = 0; i < frames; ++i) {
    const float g = first + step * static_cast<float>(i);
    buffer[2 * i] *= g;
    buffer[2 * i + 1] *= g;
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

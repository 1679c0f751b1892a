/*
 * Finds the highest positive sample of each block and moves the gain across the block from the
 * target of the previous block's peak to the target of this block's peak. PeakMemory carries the
 * peaks from one call to the next.
 */
#pragma once

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

template <typename Target>
void ApplyPeakRamp(uint8_t* buffer, uint32_t bytes, PeakMemory& memory, float threshold,
                   Target target) {
  const uint32_t samples = bytes / 2;
  float peak = 0.0f;
  for (uint32_t i = 0; i < samples; ++i) {
    const float v = LoadSample(buffer + 2 * i) / 32768.0f;
    // Only positive excursions count: a block whose samples are all negative has peak 0.
    if (v > peak) peak = v;
  }
  if (memory.firstBlock) {
    memory.previousPeak = peak;
    memory.firstBlock = false;
  } else {
    memory.previousPeak = memory.currentPeak;
  }
  memory.currentPeak = peak;
  // When both peaks are at or under the threshold, the block passes through unchanged.
  if (memory.previousPeak <= threshold && memory.currentPeak <= threshold) return;

  const float from = target(memory.previousPeak);
  const float to = target(memory.currentPeak);
  // Spread over all samples of the block but applied per frame: the ramp covers half
  // the difference within one block.
  const float step = (to - from) / static_cast<float>(samples);
  float gain = from;
  // Example: 4096 bytes give 2048 samples but 1024 frames, so by the last frame the gain has moved
  // by only (to - from) / 2.
  for (uint32_t i = 0; i + kBytesPerFrame <= bytes; i += kBytesPerFrame) {
    // TruncWrap16 does not clamp: a product above 32767 wraps around instead of clipping.
    StoreSample(buffer + i, TruncWrap16(LoadSample(buffer + i) * gain));
    StoreSample(buffer + i + 2, TruncWrap16(LoadSample(buffer + i + 2) * gain));
    gain += step;
  }
}

}  // namespace velmora::sonabus

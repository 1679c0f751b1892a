// The reading of a time line that may loop, shared by the track and the sampler.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/sample_format.h"

namespace velmora::fxrack {

// Reads `frames` frames from `position` through `readSpan(from, count, out)`. With the
// loop on and its end inside the block: up to the loop end, then the rest again from the
// loop start. `out` is null when `buffer` is (the frames are skipped, not read). Answers
// the position after the block.
template <typename ReadSpan>
int64_t ReadLooped(int64_t position, int32_t frames, bool loop, int64_t loopStart, int64_t loopEnd,
                   float* buffer, ReadSpan&& readSpan) {
  const int64_t to = position + frames;
  if (!loop || loopEnd <= loopStart || loopEnd > to) {
    readSpan(position, static_cast<int64_t>(frames), buffer);
    return to;
  }
  const int64_t before = std::clamp<int64_t>(loopEnd - position, 0, frames);
  const int64_t rest = frames - before;
  readSpan(position, before, buffer);
  readSpan(loopStart, rest, buffer ? buffer + FloatsFor(before) : nullptr);
  return loopStart + rest;
}

}  // namespace velmora::fxrack

// The library's process-wide values.
#pragma once

#include <cstdint>

namespace velmora::fxrack {

// Play position of the most recently refilled sound-card sink in internal frames;
// written by the sinks' device callbacks, read by sources and mixers as their start.
int32_t OutputPosition();
void SetOutputPosition(int32_t frames);

// WAV files shorter than this many internal frames are held in memory when loaded.
int32_t CacheLimit();
void SetCacheLimitFrames(int32_t frames);

}  // namespace velmora::fxrack

// Results of the exported functions: 0 is success, every failure a small positive code.
#pragma once

#include <cstdint>

namespace fxrack {

enum Result : int32_t {
  kOk = 0,
  kNothingToDo = 1,       // e.g. Play of an empty range or of a source with nothing loaded
  kInvalidArgument = 2,   // an argument names the wrong kind of object or is out of range
  kOutOfMemory = 3,
  kThreadFailed = 5,      // the feeding thread cannot be created
  kNotPlaying = 6,        // Stop of a source without a thread
  kDeviceFailed = 7,      // the sound card cannot be opened
  kNullHandle = 8,
};

// Results of WaveFile_LoadFile.
enum LoadResult : int32_t {
  kLoaded = 0,
  kCannotOpen = 1,
  kNotUsableWave = 2,
  kLoadNoMemory = 3,
};

}  // namespace fxrack

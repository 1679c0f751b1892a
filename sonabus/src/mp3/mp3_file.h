// The MP3 file functions of the library: finding the first frame, reporting a stream's
// properties, counting frames and decoding a whole file into a WAV file. All state is
// module-wide and every call opens and closes its own files, one call at a time.
#pragma once

#include <cstdint>

#include "sonabus.h"

namespace velmora::sonabus::mp3 {

// False when no Layer III frame header is found.
bool GetInfo(const char* fileName, Mp3FrameInfo* info);
int32_t GetSampleFreq(const char* fileName);
int32_t GetNumFrames(const char* fileName);
// False when the WAV file was not written complete (the callback may stop it).
bool Decode(const char* mp3FileName, const char* wavFileName, ProgressCallback callback);

}  // namespace velmora::sonabus::mp3

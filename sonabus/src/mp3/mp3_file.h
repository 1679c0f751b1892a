// The MP3 file functions of the library: finding the first frame, reporting a stream's
// properties, counting frames and decoding a whole file into a WAV file. All state is
// module-wide and every call opens and closes its own files, one call at a time.
#pragma once

#include <cstdint>

#include "sonabus.h"

namespace sonabus::mp3 {

int32_t GetInfo(const char* fileName, Mp3FrameInfo* info);
int32_t GetSampleFreq(const char* fileName);
int32_t GetNumFrames(const char* fileName);
int32_t Decode(const char* mp3FileName, const char* wavFileName, ProgressCallback callback);

}  // namespace sonabus::mp3

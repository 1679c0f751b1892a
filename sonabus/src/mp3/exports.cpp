// Exported MP3 functions of libsonabus.so: argument checks around the module functions.
#include "mp3/mp3_file.h"

namespace mp3 = velmora::sonabus::mp3;

SONABUS_API int32_t MP3GetInfo(const char* fileName, Mp3FrameInfo* info) {
  // GetInfo is only reached when both pointers are non-null; a null pointer or a false result from
  // GetInfo gives SONABUS_FAILED.
  const bool filled = fileName != nullptr && info != nullptr && mp3::GetInfo(fileName, info);
  return filled ? SONABUS_DONE : SONABUS_FAILED;
}

SONABUS_API int32_t MP3GetSampleFreq(const char* fileName) {
  // A null name returns 0 without calling the module, as MP3GetNumFrames does below.
  if (fileName == nullptr) return 0;
  return mp3::GetSampleFreq(fileName);
}

SONABUS_API int32_t MP3GetNumFrames(const char* fileName) {
  if (fileName == nullptr) return 0;
  return mp3::GetNumFrames(fileName);
}

SONABUS_API int32_t DecodeMP3(const char* mp3FileName, const char* wavFileName,
                              ProgressCallback callback) {
  // Both names must be non-null before Decode runs.
  const bool decoded =
      mp3FileName != nullptr && wavFileName != nullptr && mp3::Decode(mp3FileName, wavFileName, callback);
  return decoded ? SONABUS_DONE : SONABUS_FAILED;
}

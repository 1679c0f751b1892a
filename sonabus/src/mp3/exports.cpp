// Exported MP3 functions of libsonabus.so: argument checks around the module functions.
#include "mp3/mp3_file.h"

SONABUS_API int32_t MP3GetInfo(const char* fileName, Mp3FrameInfo* info) {
  if (fileName == nullptr || info == nullptr) return 0;
  return sonabus::mp3::GetInfo(fileName, info);
}

SONABUS_API int32_t MP3GetSampleFreq(const char* fileName) {
  if (fileName == nullptr) return 0;
  return sonabus::mp3::GetSampleFreq(fileName);
}

SONABUS_API int32_t MP3GetNumFrames(const char* fileName) {
  if (fileName == nullptr) return 0;
  return sonabus::mp3::GetNumFrames(fileName);
}

SONABUS_API int32_t DecodeMP3(const char* mp3FileName, const char* wavFileName,
                              ProgressCallback callback) {
  if (mp3FileName == nullptr || wavFileName == nullptr) return 0;
  return sonabus::mp3::Decode(mp3FileName, wavFileName, callback);
}

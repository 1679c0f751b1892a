// Exports of the recorder (one per process, so no handle).
#include <algorithm>
#include <cstring>
#include <string>

#include "fxrack.h"
#include "offline/recorder.h"
#include "velmora/audio.h"

using velmora::fxrack::Recorder;

FXRACK_API int32_t WaveIn_GetNumDevs(void) { return velmora::audio::InputDeviceCount(); }

// Returns 1 on success, or 0 for a null buffer or an empty name. A negative deviceId asks for the
// default device.
FXRACK_API int32_t WaveIn_GetDeviceName(int32_t deviceId, char* name) {
  if (!name) return 0;
  const std::string found = velmora::audio::InputDeviceName(
      deviceId < 0 ? velmora::audio::kDefaultDevice : deviceId);
  if (found.empty()) return 0;
  // The caller's buffer must hold 32 bytes: a 40-character name is cut to its first 31 bytes,
  // followed by the terminating zero.
  constexpr size_t kNameBytes = 32;  // with the terminating zero
  const size_t length = std::min(found.size(), kNameBytes - 1);
  std::memcpy(name, found.data(), length);
  name[length] = '\0';
  return 1;
}

FXRACK_API int32_t WaveIn_SetMode(int32_t mode) {
  Recorder::Instance().SetMode(mode);
  // Reports 1 for any mode, because SetMode gives no result.
  return 1;
}
FXRACK_API int32_t WaveIn_Init(int32_t deviceId, const char* fileName) {
  // Every WaveIn export acts on the single Recorder::Instance() and returns that call's result
  // unchanged.
  return Recorder::Instance().Init(deviceId, fileName);
}
FXRACK_API int32_t WaveIn_Start(void) { return Recorder::Instance().Start(); }
FXRACK_API int32_t WaveIn_Stop(void) { return Recorder::Instance().Stop(); }
FXRACK_API int32_t WaveIn_Close(void) { return Recorder::Instance().Close(); }
FXRACK_API int32_t WaveIn_GetState(void) { return Recorder::Instance().state(); }
FXRACK_API int32_t WaveIn_GetLevelLeft(void) { return Recorder::Instance().levelLeft(); }
FXRACK_API int32_t WaveIn_GetLevelRight(void) { return Recorder::Instance().levelRight(); }
FXRACK_API int32_t WaveIn_GetErrorcode(void) { return Recorder::Instance().error(); }

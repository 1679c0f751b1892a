// Exports of the sound-card sink.
#include <algorithm>
#include <cstring>
#include <string>

#include "exports/handle.h"
#include "sinks/sound_card_sink.h"
#include "velmora/audio.h"

using namespace velmora::fxrack;

FXRACK_API int32_t WaveOut_Init(FxrackHandle h, int32_t deviceId, int32_t bufferBytes,
                                int32_t bufferCount, int32_t sampleRate, int32_t channels,
                                int32_t bits) {
  return With<SoundCardSink>(h, [&](SoundCardSink& sink) {
    // Init's own status is returned; a handle that is not a SoundCardSink gives
    // FXRACK_NULL_HANDLE.
    return sink.Init(deviceId, bufferBytes, bufferCount, sampleRate, channels, bits);
  });
}
FXRACK_API int32_t WaveOut_Pause(FxrackHandle h) {
  // Pause, Resume and ClearBuffers return nothing, so each of these exports reports FXRACK_OK for
  // a valid sink.
  return With<SoundCardSink>(h, [](SoundCardSink& sink) { sink.Pause(); });
}
FXRACK_API int32_t WaveOut_Resume(FxrackHandle h) {
  return With<SoundCardSink>(h, [](SoundCardSink& sink) { sink.Resume(); });
}
FXRACK_API int32_t WaveOut_ClearBuffers(FxrackHandle h) {
  return With<SoundCardSink>(h, [](SoundCardSink& sink) { sink.ClearBuffers(); });
}
FXRACK_API int32_t WaveOut_GetPosition(FxrackHandle h) {
  // Returns 0 for a wrong handle, as every Get-based export does.
  return Get<SoundCardSink>(h, [](SoundCardSink& sink) { return sink.Position(); });
}
FXRACK_API int32_t WaveOut_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t WaveOut_GetNumDevices(void) { return velmora::audio::OutputDeviceCount(); }

FXRACK_API int32_t WaveOut_GetDeviceName(int32_t deviceId, char* name) {
  if (!name) return 0;
  // Works like WaveIn_GetDeviceName but over output devices: a negative deviceId means the
  // default, and a null buffer or an empty name gives 0.
  const std::string found = velmora::audio::OutputDeviceName(
      deviceId < 0 ? velmora::audio::kDefaultDevice : deviceId);
  if (found.empty()) return 0;
  constexpr size_t kNameBytes = 32;  // with the terminating zero
  // A 40-character name is truncated to 31 bytes and terminated, so the caller's buffer needs 32
  // bytes.
  const size_t length = std::min(found.size(), kNameBytes - 1);
  std::memcpy(name, found.data(), length);
  name[length] = '\0';
  return 1;
}

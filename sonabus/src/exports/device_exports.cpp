// Exports of the output engine, preview, cross-fade, recorder, mixer-line meter and
// level meter objects: each checks its arguments and calls the one service it belongs to.
#include <cstring>
#include <string>

#include "core/effect.h"
#include "exports/handle.h"
#include "playback/cross_fade.h"
#include "playback/output_engine.h"
#include "playback/preview.h"
#include "recording/level_meter.h"
#include "recording/mixer_line_meter.h"
#include "recording/recorder.h"
#include "velmora/audio.h"

using namespace sonabus;

namespace {

// The device services, one per process. The engine comes first so that the preview and
// the cross-fade, which hand it back its chain, are torn down before it.
struct Devices {
  OutputEngine engine;
  Preview preview{engine};
  CrossFadePreview crossFade{engine};
  Recorder recorder;
  MixerLineMeter meter;
};
Devices g_devices;

int32_t CopyName(const std::string& name, char* out) {
  if (!out || name.empty()) return 0;
  const size_t length = std::min(name.size(), velmora::audio::kMaxDeviceNameLength);
  std::memcpy(out, name.data(), length);
  out[length] = '\0';
  return 1;
}

}  // namespace

SONABUS_API int32_t WaveOut_GetNumDevices(void) { return velmora::audio::OutputDeviceCount(); }
SONABUS_API int32_t WaveOut_GetDeviceName(int32_t device, char* name) {
  return CopyName(velmora::audio::OutputDeviceName(device), name);
}
SONABUS_API int32_t WaveOut_Connect(SonabusHandle source, int32_t device) {
  return source && g_devices.engine.Connect(Object(source), device) ? 1 : 0;
}
SONABUS_API int32_t WaveOut_Disconnect(void) {
  g_devices.engine.Disconnect();
  return 1;
}
SONABUS_API int32_t WaveOut_Play(void) { return g_devices.engine.Play() ? 1 : 0; }
SONABUS_API int32_t WaveOut_Stop(void) {
  g_devices.engine.Stop();
  return 1;
}
SONABUS_API int32_t WaveOut_Pause(void) {
  g_devices.engine.Pause();
  return 1;
}
SONABUS_API int32_t WaveOut_Resume(void) {
  g_devices.engine.Resume();
  return 1;
}
SONABUS_API int32_t WaveOut_GetState(void) { return g_devices.engine.state(); }
SONABUS_API uint32_t WaveOut_GetPosition(int32_t unit) { return g_devices.engine.Position(unit); }
SONABUS_API int32_t WaveOut_GetLevelLeft(void) { return g_devices.engine.levelLeft(); }
SONABUS_API int32_t WaveOut_GetLevelRight(void) { return g_devices.engine.levelRight(); }
SONABUS_API int32_t WaveOut_SetErrorCallback(WaveOutErrorCallback callback) {
  if (!callback) return 0;
  g_devices.engine.SetErrorCallback(callback);
  return 1;
}

SONABUS_API void PreviewStart(const char* fileName) { g_devices.preview.Start(fileName); }
SONABUS_API int32_t PreviewGetState(void) { return g_devices.preview.Sounding() ? 1 : 0; }
SONABUS_API void PreviewStop(void) { g_devices.preview.Stop(); }

SONABUS_API int32_t WaveXFade_Preview(const char* first, const char* second, int32_t seconds,
                                      int32_t device) {
  return g_devices.crossFade.Start(first, second, seconds, device) ? 1 : 0;
}
SONABUS_API int32_t WaveXFade_PreviewStop(void) {
  g_devices.crossFade.Stop();
  return 1;
}
SONABUS_API int32_t WaveXFade(const char* first, const char* second, int32_t seconds) {
  return WriteCrossFade(first, second, seconds) ? 1 : 0;
}

SONABUS_API int32_t WaveIn_GetNumDevs(void) { return velmora::audio::InputDeviceCount(); }
SONABUS_API int32_t WaveIn_GetDeviceName(int32_t device, char* name) {
  return CopyName(velmora::audio::InputDeviceName(device), name);
}
SONABUS_API int32_t WaveIn_SetMode(int32_t mode) {
  g_devices.recorder.SetMode(mode);
  return 1;
}
SONABUS_API int32_t WaveIn_Init(int32_t device, const char* fileName) {
  return g_devices.recorder.Init(device, fileName) ? 1 : 0;
}
SONABUS_API int32_t WaveIn_Start(void) { return g_devices.recorder.Start() ? 1 : 0; }
SONABUS_API int32_t WaveIn_Stop(void) {
  g_devices.recorder.Stop();
  return 1;
}
SONABUS_API int32_t WaveIn_Close(void) { return g_devices.recorder.Close() ? 1 : 0; }
SONABUS_API int32_t WaveIn_GetState(void) { return g_devices.recorder.state(); }
SONABUS_API int32_t WaveIn_GetLevelLeft(void) { return g_devices.recorder.levelLeft(); }
SONABUS_API int32_t WaveIn_GetLevelRight(void) { return g_devices.recorder.levelRight(); }
SONABUS_API int32_t WaveIn_GetErrorcode(void) { return g_devices.recorder.errorCode(); }

SONABUS_API int32_t Mixer_Open(int32_t device) { return g_devices.meter.Open(device) ? 1 : 0; }
SONABUS_API int32_t Mixer_GetPeak(void) { return g_devices.meter.Peak(); }
SONABUS_API int32_t Mixer_Close(void) { return g_devices.meter.Close(); }

SONABUS_API SonabusHandle Pegelmeter_Create(void) { return Create<LevelMeter>(); }
// The same connect as every one-source object (Envelope_Connect included).
SONABUS_API int32_t Pegelmeter_Connect(SonabusHandle h, SonabusHandle source) {
  Effect* meter = As<Effect>(h);
  return meter && source && meter->Connect(Object(source)) ? 1 : 0;
}
SONABUS_API int32_t Pegelmeter_Destroy(SonabusHandle h) {
  if (!As<LevelMeter>(h)) return 0;
  std::unique_ptr<SampleSource> owned(Object(h));
  return 1;
}
SONABUS_API int32_t Pegelmeter_GetLevelL(SonabusHandle h) {
  const LevelMeter* meter = As<LevelMeter>(h);
  return meter ? meter->levelLeft() : 0;
}
SONABUS_API int32_t Pegelmeter_GetLevelR(SonabusHandle h) {
  const LevelMeter* meter = As<LevelMeter>(h);
  return meter ? meter->levelRight() : 0;
}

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

using namespace velmora::sonabus;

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
// A single instance serves every export below; static destruction tears it down in the reverse
// order of the fields.
Devices g_devices;

// An empty name counts as failure. At most kMaxDeviceNameLength characters are copied and then
// terminated, so out must hold that many plus one.
int32_t CopyName(const std::string& name, char* out) {
  if (!out || name.empty()) return SONABUS_FAILED;
  const size_t length = std::min(name.size(), velmora::audio::kMaxDeviceNameLength);
  std::memcpy(out, name.data(), length);
  out[length] = '\0';
  return SONABUS_DONE;
}

}  // namespace

SONABUS_API int32_t WaveOut_GetNumDevices(void) { return velmora::audio::OutputDeviceCount(); }
SONABUS_API int32_t WaveOut_GetDeviceName(int32_t device, char* name) {
  return CopyName(velmora::audio::OutputDeviceName(device), name);
}
// A null handle fails before the engine is asked to connect.
SONABUS_API int32_t WaveOut_Connect(SonabusHandle source, int32_t device) {
  return Outcome(source && g_devices.engine.Connect(Object(source), device));
}
// Disconnect, Stop, Pause and Resume report success whatever the engine does.
SONABUS_API int32_t WaveOut_Disconnect(void) {
  g_devices.engine.Disconnect();
  return SONABUS_DONE;
}
SONABUS_API int32_t WaveOut_Play(void) { return Outcome(g_devices.engine.Play()); }
SONABUS_API int32_t WaveOut_Stop(void) {
  g_devices.engine.Stop();
  return SONABUS_DONE;
}
SONABUS_API int32_t WaveOut_Pause(void) {
  g_devices.engine.Pause();
  return SONABUS_DONE;
}
SONABUS_API int32_t WaveOut_Resume(void) {
  g_devices.engine.Resume();
  return SONABUS_DONE;
}
SONABUS_API int32_t WaveOut_GetState(void) { return g_devices.engine.state(); }
// The position is given in whatever unit the caller names.
SONABUS_API uint32_t WaveOut_GetPosition(int32_t unit) { return g_devices.engine.Position(unit); }
SONABUS_API int32_t WaveOut_GetLevelLeft(void) { return g_devices.engine.levelLeft(); }
SONABUS_API int32_t WaveOut_GetLevelRight(void) { return g_devices.engine.levelRight(); }
// A null callback is refused, and the callback already set stays in place.
SONABUS_API int32_t WaveOut_SetErrorCallback(WaveOutErrorCallback callback) {
  if (!callback) return SONABUS_FAILED;
  g_devices.engine.SetErrorCallback(callback);
  return SONABUS_DONE;
}

// The preview calls return no result; PreviewGetState reports 1 while it is sounding and 0
// otherwise.
SONABUS_API void PreviewStart(const char* fileName) { g_devices.preview.Start(fileName); }
SONABUS_API int32_t PreviewGetState(void) { return g_devices.preview.Sounding() ? 1 : 0; }
SONABUS_API void PreviewStop(void) { g_devices.preview.Stop(); }

// The cross-fade preview plays on the given device, while WaveXFade below takes no device and goes
// through WriteCrossFade.
SONABUS_API int32_t WaveXFade_Preview(const char* first, const char* second, int32_t seconds,
                                      int32_t device) {
  return Outcome(g_devices.crossFade.Start(first, second, seconds, device));
}
SONABUS_API int32_t WaveXFade_PreviewStop(void) {
  g_devices.crossFade.Stop();
  return SONABUS_DONE;
}
SONABUS_API int32_t WaveXFade(const char* first, const char* second, int32_t seconds) {
  return Outcome(WriteCrossFade(first, second, seconds));
}

SONABUS_API int32_t WaveIn_GetNumDevs(void) { return velmora::audio::InputDeviceCount(); }
SONABUS_API int32_t WaveIn_GetDeviceName(int32_t device, char* name) {
  return CopyName(velmora::audio::InputDeviceName(device), name);
}
// The mode is handed to the recorder unchecked, and the call reports success.
SONABUS_API int32_t WaveIn_SetMode(int32_t mode) {
  g_devices.recorder.SetMode(mode);
  return SONABUS_DONE;
}
SONABUS_API int32_t WaveIn_Init(int32_t device, const char* fileName) {
  return Outcome(g_devices.recorder.Init(device, fileName));
}
SONABUS_API int32_t WaveIn_Start(void) { return Outcome(g_devices.recorder.Start()); }
SONABUS_API int32_t WaveIn_Stop(void) {
  g_devices.recorder.Stop();
  return SONABUS_DONE;
}
SONABUS_API int32_t WaveIn_Close(void) { return Outcome(g_devices.recorder.Close()); }
SONABUS_API int32_t WaveIn_GetState(void) { return g_devices.recorder.state(); }
SONABUS_API int32_t WaveIn_GetLevelLeft(void) { return g_devices.recorder.levelLeft(); }
SONABUS_API int32_t WaveIn_GetLevelRight(void) { return g_devices.recorder.levelRight(); }
SONABUS_API int32_t WaveIn_GetErrorcode(void) { return g_devices.recorder.errorCode(); }

// These Mixer exports drive the mixer-line meter, not the Mixer effect.
SONABUS_API int32_t Mixer_Open(int32_t device) { return Outcome(g_devices.meter.Open(device)); }
SONABUS_API int32_t Mixer_GetPeak(void) { return g_devices.meter.Peak(); }
// Close returns the meter's own value rather than going through Outcome.
SONABUS_API int32_t Mixer_Close(void) { return g_devices.meter.Close(); }

SONABUS_API SonabusHandle Pegelmeter_Create(void) { return Create<LevelMeter>(); }
// The same connect as every one-source object (Envelope_Connect included).
SONABUS_API int32_t Pegelmeter_Connect(SonabusHandle h, SonabusHandle source) {
  // A null result from As<Effect>, or a null source handle, fails the call without connecting
  // anything.
  Effect* meter = As<Effect>(h);
  return Outcome(meter && source && meter->Connect(Object(source)));
}
SONABUS_API int32_t Pegelmeter_Destroy(SonabusHandle h) {
  if (!As<LevelMeter>(h)) return SONABUS_FAILED;
  // The owning pointer deletes the object when the function returns, so the handle must not be
  // used after this.
  std::unique_ptr<SampleSource> owned(Object(h));
  return SONABUS_DONE;
}
SONABUS_API int32_t Pegelmeter_GetLevelL(SonabusHandle h) {
  // A handle As<LevelMeter> does not accept reads as level 0, just like silence.
  const LevelMeter* meter = As<LevelMeter>(h);
  return meter ? meter->levelLeft() : 0;
}
SONABUS_API int32_t Pegelmeter_GetLevelR(SonabusHandle h) {
  const LevelMeter* meter = As<LevelMeter>(h);
  return meter ? meter->levelRight() : 0;
}

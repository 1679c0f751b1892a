// Exports of the effects: setters, getters and destroy functions.
#include "effects/auto_panner.h"
#include "effects/distortion.h"
#include "effects/envelope.h"
#include "effects/master_volume.h"
#include "effects/pitch.h"
#include "effects/stereo_width.h"
#include "effects/tremolo.h"
#include "effects/varispeed.h"
#include "effects/volume_pan.h"
#include "exports/handle.h"

using namespace fxrack;

FXRACK_API int32_t Pitch_SetParam(FxrackHandle h, int32_t percent) {
  return With<Pitch>(h, [&](Pitch& pitch) { pitch.SetParam(percent); });
}
FXRACK_API int32_t Pitch_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t QuickPitch_SetParam(FxrackHandle h, int32_t percent) {
  return With<Varispeed>(h, [&](Varispeed& varispeed) { varispeed.SetParam(percent); });
}
FXRACK_API int32_t QuickPitch_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t VolPan_SetParam(FxrackHandle h, float volume, float pan) {
  return With<VolumePan>(h, [&](VolumePan& volumePan) { volumePan.SetParam(volume, pan); });
}
FXRACK_API int32_t VolPan_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Spatial_SetParam(FxrackHandle h, float width) {
  return With<StereoWidth>(h, [&](StereoWidth& stereo) { stereo.SetParam(width); });
}
FXRACK_API int32_t Spatial_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Distortion_SetParam(FxrackHandle h, float gain, int32_t mode) {
  return With<Distortion>(h, [&](Distortion& distortion) { distortion.SetParam(gain, mode); });
}
FXRACK_API int32_t Distortion_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t MasterVolume_SetVol(FxrackHandle h, float left, float right) {
  return With<MasterVolume>(h, [&](MasterVolume& volume) { volume.SetVolume(left, right); });
}
FXRACK_API int32_t MasterVolume_GetLevel(FxrackHandle h, int32_t channel, int32_t index) {
  return Get<MasterVolume>(h, [&](MasterVolume& volume) { return volume.Level(channel, index); });
}
FXRACK_API int32_t MasterVolume_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Tremolo_SetParam(FxrackHandle h, float depth, float rate, int32_t waveform) {
  return With<Tremolo>(h, [&](Tremolo& tremolo) { tremolo.SetParam(depth, rate, waveform); });
}
FXRACK_API int32_t Tremolo_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Panner_SetParam(FxrackHandle h, float rate, int32_t waveform) {
  return With<AutoPanner>(h, [&](AutoPanner& panner) { panner.SetParam(rate, waveform); });
}
FXRACK_API int32_t Panner_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t ADSR_SetParam(FxrackHandle h, float peak, float sustain, float attack,
                                 float decay, float release, int32_t period) {
  return With<Envelope>(h, [&](Envelope& envelope) {
    envelope.SetParam(peak, sustain, attack, decay, release, period);
  });
}
FXRACK_API int32_t ADSR_Destroy(FxrackHandle h) { return DestroyObject(h); }

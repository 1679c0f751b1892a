// Exports of the effects: setters, getters and destroy functions.
#include <array>

#include "effects/auto_panner.h"
#include "effects/band_spectrum_analyser.h"
#include "effects/thirty_two_band_equalizer.h"
#include "effects/auto_wah.h"
#include "effects/compander.h"
#include "effects/equalizer_set.h"
#include "effects/limiter.h"
#include "effects/resonator.h"
#include "effects/chorus.h"
#include "effects/delay.h"
#include "effects/flanger.h"
#include "effects/hall.h"
#include "effects/stereo_delay.h"
#include "effects/distortion.h"
#include "effects/envelope.h"
#include "effects/master_volume.h"
#include "effects/pitch.h"
#include "effects/stereo_width.h"
#include "effects/tremolo.h"
#include "effects/varispeed.h"
#include "effects/volume_pan.h"
#include "exports/handle.h"

using namespace velmora::fxrack;

// With<Pitch> returns FXRACK_NULL_HANDLE for a null handle or for a node that is not a Pitch.
// Otherwise the setter returns nothing, so the result is FXRACK_OK. Every setter below follows
// this pattern, and any range handling belongs to the object.
FXRACK_API int32_t Pitch_SetParam(FxrackHandle h, int32_t percent) {
  return With<Pitch>(h, [&](Pitch& pitch) { pitch.SetParam(percent); });
}
// DestroyObject tests only for null and for whether the caller may destroy the node, not for the
// Pitch kind, so any _Destroy export frees any node the caller may destroy.
FXRACK_API int32_t Pitch_Destroy(FxrackHandle h) { return DestroyObject(h); }

// QuickPitch drives Varispeed, whose SetParam clamps percent to 50 .. 200, so 300 is stored as 200
// and 10 is stored as 50.
FXRACK_API int32_t QuickPitch_SetParam(FxrackHandle h, int32_t percent) {
  return With<Varispeed>(h, [&](Varispeed& varispeed) { varispeed.SetParam(percent); });
}
FXRACK_API int32_t QuickPitch_Destroy(FxrackHandle h) { return DestroyObject(h); }

// VolumePan::SetParam stores the volume as given but clamps the pan to -1 .. 1, so 2.5 becomes 1
// and a NaN pan becomes 0.
FXRACK_API int32_t VolPan_SetParam(FxrackHandle h, float volume, float pan) {
  return With<VolumePan>(h, [&](VolumePan& volumePan) { volumePan.SetParam(volume, pan); });
}
FXRACK_API int32_t VolPan_Destroy(FxrackHandle h) { return DestroyObject(h); }

// Spatial drives StereoWidth with a single width value.
FXRACK_API int32_t Spatial_SetParam(FxrackHandle h, float width) {
  return With<StereoWidth>(h, [&](StereoWidth& stereo) { stereo.SetParam(width); });
}
FXRACK_API int32_t Spatial_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Distortion_SetParam(FxrackHandle h, float gain, int32_t mode) {
  return With<Distortion>(h, [&](Distortion& distortion) { distortion.SetParam(gain, mode); });
}
FXRACK_API int32_t Distortion_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t MasterVolume_SetVol(FxrackHandle h, float left, float right) {
  // Left and right gains are set together through one SetVolume call.
  return With<MasterVolume>(h, [&](MasterVolume& volume) { volume.SetVolume(left, right); });
}
// Get returns 0 for a null or wrong handle, so a reading of 0 cannot tell a silent level from a
// bad handle. channel and index reach Level as given, and its result is narrowed to int32_t.
FXRACK_API int32_t MasterVolume_GetLevel(FxrackHandle h, int32_t channel, int32_t index) {
  return Get<MasterVolume>(h, [&](MasterVolume& volume) { return volume.Level(channel, index); });
}
FXRACK_API int32_t MasterVolume_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Tremolo_SetParam(FxrackHandle h, float depth, float rate, int32_t waveform) {
  // waveform reaches Tremolo as its shape value, as given.
  return With<Tremolo>(h, [&](Tremolo& tremolo) { tremolo.SetParam(depth, rate, waveform); });
}
FXRACK_API int32_t Tremolo_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Panner_SetParam(FxrackHandle h, float rate, int32_t waveform) {
  return With<AutoPanner>(h, [&](AutoPanner& panner) { panner.SetParam(rate, waveform); });
}
FXRACK_API int32_t Panner_Destroy(FxrackHandle h) { return DestroyObject(h); }

// The six values reach Envelope::SetParam in the same order, peak first and period last, so
// callers must keep that order.
FXRACK_API int32_t ADSR_SetParam(FxrackHandle h, float peak, float sustain, float attack,
                                 float decay, float release, int32_t period) {
  return With<Envelope>(h, [&](Envelope& envelope) {
    envelope.SetParam(peak, sustain, attack, decay, release, period);
  });
}
FXRACK_API int32_t ADSR_Destroy(FxrackHandle h) { return DestroyObject(h); }

// depthMs, feedback, rate and mix reach Flanger in that order; Chorus below takes the same
// arguments without feedback.
FXRACK_API int32_t Flanger_SetParam(FxrackHandle h, float depthMs, float feedback, float rate,
                                    float mix) {
  return With<Flanger>(h, [&](Flanger& flanger) { flanger.SetParam(depthMs, feedback, rate, mix); });
}
FXRACK_API int32_t Flanger_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Chorus_SetParam(FxrackHandle h, float depthMs, float rate, float mix) {
  return With<Chorus>(h, [&](Chorus& chorus) { chorus.SetParam(depthMs, rate, mix); });
}
FXRACK_API int32_t Chorus_Destroy(FxrackHandle h) { return DestroyObject(h); }

// The delay length is given in frames, unlike Hall's reverbMs.
FXRACK_API int32_t Delay_SetParam(FxrackHandle h, int32_t delayFrames, float mix,
                                  float feedback) {
  return With<Delay>(h, [&](Delay& delay) { delay.SetParam(delayFrames, mix, feedback); });
}
FXRACK_API int32_t Delay_Destroy(FxrackHandle h) { return DestroyObject(h); }

// All left-channel settings come first and then the right-channel ones, each as frames, mix and
// feedback.
FXRACK_API int32_t StereoDelay_SetParam(FxrackHandle h, int32_t leftFrames, float leftMix,
                                        float leftFeedback, int32_t rightFrames,
                                        float rightMix, float rightFeedback) {
  return With<StereoDelay>(h, [&](StereoDelay& delay) {
    delay.SetParam(leftFrames, leftMix, leftFeedback, rightFrames, rightMix, rightFeedback);
  });
}
FXRACK_API int32_t StereoDelay_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Hall_SetParam(FxrackHandle h, int32_t reverbMs, float dry, float wet) {
  return With<Hall>(h, [&](Hall& hall) { hall.SetParam(reverbMs, dry, wet); });
}
FXRACK_API int32_t Hall_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Compander_SetParam(FxrackHandle h, float threshold, float ratio) {
  return With<Compander>(h, [&](Compander& compander) { compander.SetParam(threshold, ratio); });
}
// Attack has its own export, so it can be changed without passing threshold and ratio again;
// Limiter_SetAttack below works the same way.
FXRACK_API int32_t Compander_SetAttack(FxrackHandle h, int32_t attackMs) {
  return With<Compander>(h, [&](Compander& compander) { compander.SetAttack(attackMs); });
}
FXRACK_API int32_t Compander_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Limiter_SetParam(FxrackHandle h, float threshold) {
  return With<Limiter>(h, [&](Limiter& limiter) { limiter.SetParam(threshold); });
}
FXRACK_API int32_t Limiter_SetAttack(FxrackHandle h, int32_t attackMs) {
  return With<Limiter>(h, [&](Limiter& limiter) { limiter.SetAttack(attackMs); });
}
FXRACK_API int32_t Limiter_Destroy(FxrackHandle h) { return DestroyObject(h); }

// Band centres and widths are set here and the levels are set by EQSet_SetLevels; both act on the
// same EqualizerSet.
FXRACK_API int32_t EQSet_SetBands(FxrackHandle h, float lowHz, float midHz, float highHz,
                                  float lowWidth, float midWidth, float highWidth) {
  return With<EqualizerSet>(h, [&](EqualizerSet& eq) {
    eq.SetBands(lowHz, midHz, highHz, lowWidth, midWidth, highWidth);
  });
}
FXRACK_API int32_t EQSet_SetLevels(FxrackHandle h, float lowDb, float midDb, float highDb) {
  return With<EqualizerSet>(h, [&](EqualizerSet& eq) { eq.SetLevels(lowDb, midDb, highDb); });
}
FXRACK_API int32_t EQSet_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Resonator_SetParam(FxrackHandle h, float cutoffHz, float resonance,
                                      float inputGain) {
  return With<Resonator>(h, [&](Resonator& resonator) {
    resonator.SetParam(cutoffHz, resonance, inputGain);
  });
}
FXRACK_API int32_t Resonator_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t AutoWah_SetParam(FxrackHandle h, float maxHz, float q) {
  return With<AutoWah>(h, [&](AutoWah& wah) { wah.SetParam(maxHz, q); });
}
FXRACK_API int32_t AutoWah_Destroy(FxrackHandle h) { return DestroyObject(h); }

// The gains arrive in the order of the parameter list, g16 first and g20000 last, and keep that
// order in the array.
FXRACK_API int32_t C32BandEQ_SetParam(FxrackHandle h, float g16, float g20, float g25,
                                      float g31, float g40, float g50, float g63, float g80,
                                      float g100, float g125, float g160, float g200,
                                      float g250, float g315, float g400, float g500,
                                      float g630, float g800, float g1000, float g1250,
                                      float g1600, float g2000, float g2500, float g3150,
                                      float g4000, float g5000, float g6300, float g8000,
                                      float g10000, float g12500, float g16000,
                                      float g20000) {
  // Collecting the gains in a std::array of kBands lets SetGains take one argument. Aggregate
  // initialisation will not compile if kBands is below the 32 values listed, and it zero-fills any
  // extra elements.
  const std::array<float, ThirtyTwoBandEqualizer::kBands> gains = {
      g16,   g20,   g25,   g31,   g40,   g50,   g63,   g80,    g100,   g125,   g160,
      g200,  g250,  g315,  g400,  g500,  g630,  g800,  g1000,  g1250,  g1600,  g2000,
      g2500, g3150, g4000, g5000, g6300, g8000, g10000, g12500, g16000, g20000};
  return With<ThirtyTwoBandEqualizer>(h, [&](ThirtyTwoBandEqualizer& eq) { eq.SetGains(gains); });
}
FXRACK_API int32_t C32BandEQ_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Spektrum_GetData(FxrackHandle h, float* destination, int32_t row) {
  return With<SpectrumAnalyser>(h, [&](SpectrumAnalyser& analyser) {
    // The lambda returns a value, so With passes it on: FXRACK_OK when CopyRow accepts the row,
    // FXRACK_INVALID_ARGUMENT when it refuses, and FXRACK_NULL_HANDLE for a wrong handle.
    // destination is handed on as given.
    return analyser.CopyRow(row, destination) ? FXRACK_OK : FXRACK_INVALID_ARGUMENT;
  });
}
FXRACK_API int32_t Spektrum_Destroy(FxrackHandle h) { return DestroyObject(h); }

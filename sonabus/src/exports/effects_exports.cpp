// Exports of the processing objects: each checks the handle and calls the object.
#include "core/effect.h"
#include "effects/compander.h"
#include "effects/delay.h"
#include "effects/envelope.h"
#include "effects/equalizer.h"
#include "effects/flanger.h"
#include "effects/hall.h"
#include "effects/limiter.h"
#include "effects/mixer.h"
#include "effects/panner.h"
#include "effects/resonator.h"
#include "effects/track.h"
#include "effects/tremolo.h"
#include "effects/volume.h"
#include "exports/handle.h"

using namespace velmora::sonabus;

namespace {

// Connect, Bypass and Destroy are one implementation for every kind.
int32_t ConnectAny(SonabusHandle h, SonabusHandle source) {
  // As<Effect> goes through dynamic_cast, so a null handle or one whose object is not an Effect
  // gives null and the call fails before anything changes; the source is only checked for null,
  // not for its kind.
  Effect* effect = As<Effect>(h);
  if (!effect || !source) return SONABUS_FAILED;
  // A source that reads from this object would close a loop: refused.
  if (ReadsFrom(Object(source), effect)) return SONABUS_FAILED;
  // Connect's own result decides the return: true maps to SONABUS_DONE and false to SONABUS_FAILED
  // through Outcome.
  return Outcome(effect->Connect(Object(source)));
}

int32_t BypassAny(SonabusHandle h, int32_t flag) {
  // The flag goes to SetBypass unchanged; With returns SONABUS_DONE for any Effect handle and
  // SONABUS_FAILED for every other kind, so the return says nothing about the flag's value.
  return With<Effect>(h, [&](Effect& e) { e.SetBypass(flag); });
}

int32_t DestroyAny(SonabusHandle h) {
  // Only a null handle is refused here; any other handle is treated as a SampleSource, and the
  // unique_ptr deletes it when it goes out of scope at the return, so the handle must not be
  // passed to any export afterwards.
  if (!h) return SONABUS_FAILED;
  std::unique_ptr<SampleSource> owned(Object(h));
  return SONABUS_DONE;
}

// One export for the first parameter of Limiter, Panner and Volume.
int32_t SetFirstParam(SonabusHandle h, int32_t value) {
  // The kinds are tried in this order and the first match takes the value, so which field is set
  // depends on the object behind the handle, not on which of Limiter_SetParam, Panner_SetPan or
  // Volume_SetVol was called; the comma expression sets the field and then yields SONABUS_DONE.
  if (Limiter* l = As<Limiter>(h)) return l->threshold.set(value), SONABUS_DONE;
  if (Panner* p = As<Panner>(h)) return p->pan.set(value), SONABUS_DONE;
  if (Volume* v = As<Volume>(h)) return v->gain.set(value), SONABUS_DONE;
  return SONABUS_FAILED;
}

// One export for the first two parameters of Compander and Resonator.
int32_t SetFirstTwoParams(SonabusHandle h, int32_t first, int32_t second) {
  // For a Compander the first value is the threshold and the second the ratio, set in that order.
  if (Compander* c = As<Compander>(h)) {
    c->threshold.set(first);
    c->ratio.set(second);
    return SONABUS_DONE;
  }
  // For a Resonator the same two arguments become the centre and the bandwidth, so
  // Compander_SetParam and Resonator_SetParam do the same thing for a given handle.
  if (Resonator* r = As<Resonator>(h)) {
    r->centreHz.set(first);
    r->bandwidthHz.set(second);
    return SONABUS_DONE;
  }
  return SONABUS_FAILED;
}

// One export: a Hall's high damping, a Resonator's bypass flag.
int32_t SetHiDampOrBypass(SonabusHandle h, int32_t value) {
  // A Hall takes the value as its high damping; a Resonator takes it as its bypass flag through
  // SetBypass, which is how Resonator_Bypass reaches SetBypass rather than through BypassAny.
  if (Hall* hall = As<Hall>(h)) return hall->highDamping.set(value), SONABUS_DONE;
  if (Resonator* r = As<Resonator>(h)) return r->SetBypass(value), SONABUS_DONE;
  return SONABUS_FAILED;
}

}  // namespace

// Create returns the new object's SampleSource address as the handle, or null when allocation
// throws bad_alloc; every export below that takes the handle resolves it back through As or
// Object.
SONABUS_API SonabusHandle Compander_Create(void) { return Create<Compander>(); }
SONABUS_API int32_t Compander_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Compander_Bypass(SonabusHandle h, int32_t flag) { return BypassAny(h, flag); }
SONABUS_API int32_t Compander_SetParam(SonabusHandle h, int32_t threshold, int32_t ratio) {
  return SetFirstTwoParams(h, threshold, ratio);
}
SONABUS_API int32_t Compander_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Limiter_Create(void) { return Create<Limiter>(); }
SONABUS_API int32_t Limiter_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Limiter_Bypass(SonabusHandle h, int32_t flag) { return BypassAny(h, flag); }
SONABUS_API int32_t Limiter_SetParam(SonabusHandle h, int32_t threshold) {
  return SetFirstParam(h, threshold);
}
SONABUS_API int32_t Limiter_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Volume_Create(void) { return Create<Volume>(); }
SONABUS_API int32_t Volume_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
// Volume has no Bypass export here; its gain goes through SetFirstParam like Limiter's threshold
// and Panner's pan.
SONABUS_API int32_t Volume_SetVol(SonabusHandle h, int32_t gain) { return SetFirstParam(h, gain); }
SONABUS_API int32_t Volume_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Panner_Create(void) { return Create<Panner>(); }
SONABUS_API int32_t Panner_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Panner_SetPan(SonabusHandle h, int32_t pan) { return SetFirstParam(h, pan); }
SONABUS_API int32_t Panner_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Mixer_Create(void) { return Create<Mixer>(); }
SONABUS_API int32_t Mixer_AddItem(SonabusHandle h, SonabusHandle source) {
  Mixer* m = As<Mixer>(h);
  // The && chain calls AddItem only when the handle is a Mixer and the source is non-null;
  // AddItem's own result then decides the return.
  return Outcome(m && source && m->AddItem(Object(source)));
}
SONABUS_API int32_t Mixer_RemoveItem(SonabusHandle h, int32_t position) {
  // With returns SONABUS_DONE for any Mixer handle, whatever RemoveItem does with the position,
  // which is passed on unchecked.
  return With<Mixer>(h, [&](Mixer& m) { m.RemoveItem(position); });
}
SONABUS_API int32_t Mixer_Clear(SonabusHandle h) {
  return With<Mixer>(h, [](Mixer& m) { m.Clear(); });
}
SONABUS_API int32_t Mixer_SetParam(SonabusHandle h, int32_t position, int32_t volume,
                                   int32_t pan) {
  // Position, volume and pan go to SetItem together; as with RemoveItem, the position is not
  // checked here.
  return With<Mixer>(h, [&](Mixer& m) { m.SetItem(position, volume, pan); });
}
SONABUS_API int32_t Mixer_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Delay_Create(void) { return Create<Delay>(); }
SONABUS_API int32_t Delay_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Delay_Bypass(SonabusHandle h, int32_t flag) { return BypassAny(h, flag); }
SONABUS_API int32_t Delay_SetParam(SonabusHandle h, int32_t leftMs, int32_t rightMs,
                                   int32_t feedbackLeft, int32_t feedbackRight,
                                   int32_t tapLevelLeft, int32_t tapLevelRight,
                                   int32_t dryLevelLeft, int32_t dryLevelRight) {
  // All eight values are written one after another, left before right for each pair; a handle that
  // is not a Delay fails before any of them is set.
  return With<Delay>(h, [&](Delay& d) {
    d.leftMs.set(leftMs);
    d.rightMs.set(rightMs);
    d.feedbackLeft.set(feedbackLeft);
    d.feedbackRight.set(feedbackRight);
    d.tapLevelLeft.set(tapLevelLeft);
    d.tapLevelRight.set(tapLevelRight);
    d.dryLevelLeft.set(dryLevelLeft);
    d.dryLevelRight.set(dryLevelRight);
  });
}
SONABUS_API int32_t Delay_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Flanger_Create(void) { return Create<Flanger>(); }
SONABUS_API int32_t Flanger_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Flanger_Bypass(SonabusHandle h, int32_t flag) { return BypassAny(h, flag); }
SONABUS_API int32_t Flanger_SetParam(SonabusHandle h, int32_t baseDelay, int32_t sweepRate,
                                     int32_t sweepDepth, int32_t dryLevel, int32_t wetLevel,
                                     int32_t feedback) {
  // The six Flanger parameters are written in argument order; the result is SONABUS_DONE for any
  // Flanger handle, since With does not look at what the setters do.
  return With<Flanger>(h, [&](Flanger& f) {
    f.baseDelay.set(baseDelay);
    f.sweepRate.set(sweepRate);
    f.sweepDepth.set(sweepDepth);
    f.dryLevel.set(dryLevel);
    f.wetLevel.set(wetLevel);
    f.feedback.set(feedback);
  });
}
SONABUS_API int32_t Flanger_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Hall_Create(void) { return Create<Hall>(); }
SONABUS_API int32_t Hall_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Hall_Bypass(SonabusHandle h, int32_t flag) { return BypassAny(h, flag); }
SONABUS_API int32_t Hall_SetParam(SonabusHandle h, int32_t level1, int32_t level2,
                                  int32_t roomSize) {
  // Only level1, level2 and roomSize are set here; high damping has its own export below.
  return With<Hall>(h, [&](Hall& hall) {
    hall.level1.set(level1);
    hall.level2.set(level2);
    hall.roomSize.set(roomSize);
  });
}
SONABUS_API int32_t Hall_SetHiDamp(SonabusHandle h, int32_t damping) {
  // Shares SetHiDampOrBypass with Resonator_Bypass, so a Resonator handle passed here has its
  // bypass flag set to the damping value.
  return SetHiDampOrBypass(h, damping);
}
SONABUS_API int32_t Hall_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Envelope_Create(void) { return Create<Envelope>(); }
SONABUS_API int32_t Envelope_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Envelope_Bypass(SonabusHandle h, int32_t flag) { return BypassAny(h, flag); }
SONABUS_API int32_t Envelope_SetParam(SonabusHandle h, int32_t index, int32_t position,
                                      int32_t level) {
  Envelope* e = As<Envelope>(h);
  // An index outside the 50 breakpoints would write outside the object.
  if (!e || index < 0 || index >= Envelope::kBreakpoints) return SONABUS_FAILED;
  // A breakpoint's position and level are written together at the same index, after the bounds
  // check above has passed.
  e->positions[index].set(position);
  e->levels[index].set(level);
  return SONABUS_DONE;
}
SONABUS_API int32_t Envelope_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Resonator_Create(void) { return Create<Resonator>(); }
SONABUS_API int32_t Resonator_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Resonator_Bypass(SonabusHandle h, int32_t flag) {
  // Unlike the other kinds, the Resonator's bypass goes through SetHiDampOrBypass; a Hall handle
  // here would get the flag as its high damping.
  return SetHiDampOrBypass(h, flag);
}
SONABUS_API int32_t Resonator_SetParam(SonabusHandle h, int32_t centreHz, int32_t bandwidthHz) {
  return SetFirstTwoParams(h, centreHz, bandwidthHz);
}
SONABUS_API int32_t Resonator_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Tremolo_Create(void) { return Create<Tremolo>(); }
SONABUS_API int32_t Tremolo_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Tremolo_Bypass(SonabusHandle h, int32_t flag) { return BypassAny(h, flag); }
SONABUS_API int32_t Tremolo_SetParam(SonabusHandle h, int32_t waveformLeft,
                                     int32_t waveformRight, int32_t depthLeft,
                                     int32_t depthRight, int32_t rateLeft, int32_t rateRight) {
  // The six Tremolo parameters are set in argument order: waveform, depth and rate, each left then
  // right.
  return With<Tremolo>(h, [&](Tremolo& t) {
    t.waveformLeft.set(waveformLeft);
    t.waveformRight.set(waveformRight);
    t.depthLeft.set(depthLeft);
    t.depthRight.set(depthRight);
    t.rateLeft.set(rateLeft);
    t.rateRight.set(rateRight);
  });
}
SONABUS_API int32_t Tremolo_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Track_Create(void) { return Create<Track>(); }
SONABUS_API int32_t Track_Init(SonabusHandle h) {
  Track* t = As<Track>(h);
  // Init is only called for a Track handle; its result becomes the return through Outcome.
  return Outcome(t && t->Init());
}
SONABUS_API int32_t Track_ModifyEntry(SonabusHandle h, int32_t index, SonabusHandle source,
                                      uint32_t startFrame, uint32_t endFrame) {
  Track* t = As<Track>(h);
  // The index and frame range go to ModifyEntry unchecked; only the handle's kind and a non-null
  // source are checked before the call.
  return Outcome(t && source && t->ModifyEntry(index, Object(source), startFrame, endFrame));
}
SONABUS_API int32_t Track_SetParam(SonabusHandle h, uint32_t loopStart, uint32_t endFrame,
                                   int32_t loop) {
  return With<Track>(h, [&](Track& t) { t.SetParam(loopStart, endFrame, loop); });
}
SONABUS_API int32_t Track_Clear(SonabusHandle h) {
  return With<Track>(h, [](Track& t) { t.Clear(); });
}
SONABUS_API int32_t Track_Destroy(SonabusHandle h) { return DestroyAny(h); }

SONABUS_API SonabusHandle Equalizer_Create(void) { return Create<Equalizer>(); }
SONABUS_API int32_t Equalizer_Connect(SonabusHandle h, SonabusHandle s) { return ConnectAny(h, s); }
SONABUS_API int32_t Equalizer_Bypass(SonabusHandle h, int32_t flag) { return BypassAny(h, flag); }
SONABUS_API int32_t Equalizer_Add(SonabusHandle h, int32_t lowHz, int32_t highHz,
                                  int32_t gainPercent) {
  // Each call passes one band to Add; the return is SONABUS_DONE for any Equalizer handle,
  // whatever Add does with the band.
  return With<Equalizer>(h, [&](Equalizer& e) { e.Add(lowHz, highHz, gainPercent); });
}
SONABUS_API int32_t Equalizer_Clear(SonabusHandle h) {
  return With<Equalizer>(h, [](Equalizer& e) { e.Clear(); });
}
SONABUS_API int32_t Equalizer_Destroy(SonabusHandle h) { return DestroyAny(h); }

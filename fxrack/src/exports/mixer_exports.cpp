// Exports of the mixers and the signal splitter.
#include "exports/handle.h"
#include "mixers/mixer.h"
#include "mixers/signal_splitter.h"
#include "mixers/three_bus_mixer.h"

using namespace velmora::fxrack;

namespace {

// A receiver for a connect function of `object`: true for null (disconnect) or a
// processing object whose output does not come back to `object` (a loop).
bool AsReceiver(FxrackHandle h, const Node& object, ProcessingObject** receiver) {
  *receiver = As<ProcessingObject>(h);
  // Example: a null h gives true with *receiver null; a node that is not a ProcessingObject gives
  // false; a receiver that already feeds object gives false.
  return !h || (*receiver && !FeedsInto(*receiver, &object));
}

}  // namespace

FXRACK_API FxrackHandle Mixer_AddItem(FxrackHandle h) {
  Mixer* mixer = As<Mixer>(h);
  // Returns a handle to the new input, or null when h is not a Mixer. Such inputs belong to the
  // mixer, and DestroyObject refuses them.
  return mixer ? HandleOf(mixer->AddInput()) : nullptr;
}
FXRACK_API int32_t Mixer_Connect(FxrackHandle h, FxrackHandle next) {
  return With<Mixer>(h, [&](Mixer& m) -> int32_t {
    ProcessingObject* receiver = nullptr;
    // A null next passes this test and reaches Connect as nullptr.
    if (!AsReceiver(next, m, &receiver)) return FXRACK_INVALID_ARGUMENT;
    m.Connect(receiver);
    return FXRACK_OK;
  });
}
FXRACK_API int32_t Mixer_SetParam(FxrackHandle h, int32_t index, float level, float pan) {
  // SetInput's result becomes the export's status.
  return With<Mixer>(h, [&](Mixer& m) { return m.SetInput(index, level, pan); });
}
FXRACK_API int32_t Mixer_Clear(FxrackHandle h) {
  // Clear returns nothing, so a valid Mixer always yields FXRACK_OK.
  return With<Mixer>(h, [](Mixer& m) { m.Clear(); });
}
FXRACK_API int32_t Mixer_GetStartPos(FxrackHandle h) {
  // Get yields 0 for a wrong handle, which is the same as a start position of 0.
  return Get<Mixer>(h, [](Mixer& m) { return m.StartPosition(); });
}
FXRACK_API int32_t Mixer_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API FxrackHandle TripleMixer_AddItem(FxrackHandle h) {
  ThreeBusMixer* mixer = As<ThreeBusMixer>(h);
  return mixer ? HandleOf(mixer->AddInput()) : nullptr;
}
FXRACK_API int32_t TripleMixer_Connect(FxrackHandle h, int32_t bus, FxrackHandle next) {
  return With<ThreeBusMixer>(h, [&](ThreeBusMixer& m) -> int32_t {
    ProcessingObject* receiver = nullptr;
    // The loop test runs before the bus number is looked at. ConnectBus decides which bus values
    // it accepts, and its status is returned.
    if (!AsReceiver(next, m, &receiver)) return FXRACK_INVALID_ARGUMENT;
    return m.ConnectBus(bus, receiver);
  });
}
FXRACK_API int32_t TripleMixer_SetParam(FxrackHandle h, int32_t index, float send0,
                                        float send1, float send2, float pan) {
  return With<ThreeBusMixer>(
      h, [&](ThreeBusMixer& m) { return m.SetInput(index, send0, send1, send2, pan); });
}
FXRACK_API int32_t TripleMixer_GetLevel(FxrackHandle h, int32_t index, int32_t age) {
  // Returns 0 for a wrong handle, as every Get-based export does.
  return Get<ThreeBusMixer>(h, [&](ThreeBusMixer& m) { return m.Level(index, age); });
}
FXRACK_API int32_t TripleMixer_GetStartPos(FxrackHandle h) {
  return Get<ThreeBusMixer>(h, [](ThreeBusMixer& m) { return m.StartPosition(); });
}
FXRACK_API int32_t TripleMixer_ResetStartPos(FxrackHandle h) {
  return With<ThreeBusMixer>(h, [](ThreeBusMixer& m) { m.ResetStartPosition(); });
}
FXRACK_API int32_t TripleMixer_Clear(FxrackHandle h) {
  return With<ThreeBusMixer>(h, [](ThreeBusMixer& m) { m.Clear(); });
}
FXRACK_API int32_t TripleMixer_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t SignalSplitter_Connect(FxrackHandle h, FxrackHandle first,
                                          FxrackHandle second, FxrackHandle third) {
  return With<SignalSplitter>(h, [&](SignalSplitter& s) -> int32_t {
    ProcessingObject* outputs[3] = {};
    // All three handles are tested before ConnectOutputs runs, so one bad handle rejects the whole
    // call and no output changes. Null entries reach ConnectOutputs as nullptr.
    if (!AsReceiver(first, s, &outputs[0]) || !AsReceiver(second, s, &outputs[1]) ||
        !AsReceiver(third, s, &outputs[2]))
      return FXRACK_INVALID_ARGUMENT;
    s.ConnectOutputs(outputs[0], outputs[1], outputs[2]);
    return FXRACK_OK;
  });
}

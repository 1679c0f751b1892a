// Exports of the effects: setters, getters and destroy functions.
#include "effects/pitch.h"
#include "exports/handle.h"

using namespace fxrack;

FXRACK_API int32_t Pitch_SetParam(FxrackHandle h, int32_t percent) {
  return With<Pitch>(h, [&](Pitch& pitch) { pitch.SetParam(percent); });
}
FXRACK_API int32_t Pitch_Destroy(FxrackHandle h) { return DestroyObject(h); }

// Exports of the restoration filters.
#include "exports/handle.h"
#include "restoration/click_remover.h"
#include "restoration/crackle_remover.h"
#include "restoration/noise_reducer.h"

using namespace velmora::fxrack;

FXRACK_API int32_t Declick_SetParam(FxrackHandle h, float threshold, int32_t automatic) {
  // With returns FXRACK_NULL_HANDLE unless the handle is a ClickRemover. The automatic flag is
  // passed on as the int it arrived as.
  return With<ClickRemover>(h, [&](ClickRemover& f) { f.SetParams(threshold, automatic); });
}
FXRACK_API int32_t Declick_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Decrackle_SetParam(FxrackHandle h, float strength, int32_t automatic,
                                      int32_t mode) {
  // Follows the same pattern for CrackleRemover, with strength, automatic and mode in that order.
  return With<CrackleRemover>(h,
                              [&](CrackleRemover& f) { f.SetParams(strength, automatic, mode); });
}
FXRACK_API int32_t Decrackle_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Denoise_SetParam(FxrackHandle h, float strength, int32_t slope,
                                    int32_t automatic) {
  // Unlike Decrackle, slope comes before automatic here, matching the order
  // NoiseReducer::SetParams takes.
  return With<NoiseReducer>(h, [&](NoiseReducer& f) { f.SetParams(strength, slope, automatic); });
}
FXRACK_API int32_t Denoise_Destroy(FxrackHandle h) { return DestroyObject(h); }

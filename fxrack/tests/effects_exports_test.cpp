// The effects as a caller of the library sees them: every kind is made by Object_Create,
// wired with Plugin_Connect, set through its exports and freed by its own _Destroy.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "fxrack.h"

namespace {

using Destroy = int32_t (*)(FxrackHandle);

// Pairs each effect kind's type id with that kind's own destroy export, 21 entries in all, so one
// loop can make every effect and free each with its matching function.
const std::vector<std::pair<int32_t, Destroy>>& EffectKinds() {
  // A function-local static is built once, on the first call, and returned by reference, so both
  // loops in the chain test see the entries in the same order.
  static const std::vector<std::pair<int32_t, Destroy>> kinds = {
      {FXRACK_PITCH, Pitch_Destroy},           {FXRACK_RESONATOR, Resonator_Destroy},
      {FXRACK_SPEKTRUM, Spektrum_Destroy},     {FXRACK_VOLPAN, VolPan_Destroy},
      {FXRACK_TREMOLO, Tremolo_Destroy},       {FXRACK_DISTORTION, Distortion_Destroy},
      {FXRACK_QUICKPITCH, QuickPitch_Destroy}, {FXRACK_FLANGER, Flanger_Destroy},
      {FXRACK_CHORUS, Chorus_Destroy},         {FXRACK_EQSET, EQSet_Destroy},
      {FXRACK_MASTERVOLUME, MasterVolume_Destroy}, {FXRACK_ADSR, ADSR_Destroy},
      {FXRACK_DELAY, Delay_Destroy},           {FXRACK_HALL, Hall_Destroy},
      {FXRACK_SPATIAL, Spatial_Destroy},       {FXRACK_LIMITER, Limiter_Destroy},
      {FXRACK_COMPANDER, Compander_Destroy},   {FXRACK_STEREODELAY, StereoDelay_Destroy},
      {FXRACK_PANNER, Panner_Destroy},         {FXRACK_AUTOWAH, AutoWah_Destroy},
      {FXRACK_C32BANDEQ, C32BandEQ_Destroy}};
  return kinds;
}

TEST(EffectExports, EveryKindIsMadeChainedAndDestroyed) {
  std::vector<FxrackHandle> made;
  // The structured binding takes the id for Object_Create; the paired destroy is not needed until
  // the handles are freed.
  for (const auto& [id, destroy] : EffectKinds()) {
    FxrackHandle effect = Object_Create(id);
    ASSERT_NE(effect, nullptr) << "type " << id;
    // Each new effect is connected after the previous one, giving a single chain in table order.
    // The first effect has nothing before it.
    if (!made.empty()) {
      EXPECT_EQ(Plugin_Connect(made.back(), effect), 0) << "type " << id;
    }
    made.push_back(effect);
  }
  // Handles are destroyed in creation order, and index i picks the same table row that made
  // made[i], so each handle meets its own kind's destroy. This lines up because the ASSERT stops
  // the test before any null is pushed.
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(EffectKinds()[i].second(made[i]), 0);
  // Every kind's destroy answers 8 for a null handle.
  for (const auto& [id, destroy] : EffectKinds()) EXPECT_EQ(destroy(nullptr), 8) << id;
}

// Each setter checks the kind behind the handle. A handle of another kind, or a null one, is
// answered 8 and not 0.
TEST(EffectExports, SettersWorkOnTheirKindOnly) {
  FxrackHandle flanger = Object_Create(FXRACK_FLANGER);
  FxrackHandle quick = Object_Create(FXRACK_QUICKPITCH);
  FxrackHandle volPan = Object_Create(FXRACK_VOLPAN);
  FxrackHandle master = Object_Create(FXRACK_MASTERVOLUME);
  ASSERT_TRUE(flanger && quick && volPan && master);
  EXPECT_EQ(Flanger_SetParam(flanger, 50, 0.8f, 1, 0.5f), 0);
  // INT32_MIN, the most negative value, is still accepted with 0.
  EXPECT_EQ(QuickPitch_SetParam(quick, INT32_MIN), 0);
  EXPECT_EQ(VolPan_SetParam(volPan, 1, 3), 0);
  EXPECT_EQ(Flanger_SetParam(quick, 2, 0.8f, 1, 0.5f), 8) << "a QuickPitch is not a Flanger";
  EXPECT_EQ(QuickPitch_SetParam(flanger, 100), 8);
  EXPECT_EQ(Hall_SetParam(nullptr, 1000, 1, 1), 8);
  // MasterVolume_GetLevel answers 0 both for a fresh meter and for a handle of another kind, so a
  // 0 alone does not tell the two apart.
  EXPECT_EQ(MasterVolume_GetLevel(master, 0, 0), 0) << "nothing metered yet";
  EXPECT_EQ(MasterVolume_GetLevel(flanger, 0, 0), 0) << "not a MasterVolume";
  float row[64];
  // Unlike the level getter, Spektrum_GetData answers 8 when given another kind.
  EXPECT_EQ(Spektrum_GetData(master, row, 0), 8);
  EXPECT_EQ(Flanger_Destroy(flanger), 0);
  EXPECT_EQ(QuickPitch_Destroy(quick), 0);
  EXPECT_EQ(VolPan_Destroy(volPan), 0);
  EXPECT_EQ(MasterVolume_Destroy(master), 0);
}

}  // namespace

// Effects given the extreme 32-bit parameter values a caller can pass: every render stays
// defined behaviour (the sanitizer build stops at the first overflow) and delivers the
// whole source.
#include <climits>
#include <functional>

#include <testsupport/signals.h>

#include "render_helpers.h"

using namespace sonabus_test;

namespace {

// Each case pairs an effect's create, connect and destroy entry points with a setter that pushes
// one value into every parameter of that effect, so a single loop drives all seven kinds alike.
struct ExtremeCase {
  const char* name;
  SonabusHandle (*create)();
  int32_t (*connect)(SonabusHandle, SonabusHandle);
  int32_t (*destroy)(SonabusHandle);
  std::function<void(SonabusHandle, int32_t)> setAll;
};

class EffectExtremes : public ChainTest {};

TEST_F(EffectExtremes, ExtremeParametersRenderWithoutOverflow) {
  const std::vector<ExtremeCase> cases = {
      {"Flanger", Flanger_Create, Flanger_Connect, Flanger_Destroy,
       [](SonabusHandle h, int32_t v) { Flanger_SetParam(h, v, v, v, v, v, v); }},
      {"Tremolo", Tremolo_Create, Tremolo_Connect, Tremolo_Destroy,
       [](SonabusHandle h, int32_t v) { Tremolo_SetParam(h, v, v, v, v, v, v); }},
      {"Compander", Compander_Create, Compander_Connect, Compander_Destroy,
       [](SonabusHandle h, int32_t v) { Compander_SetParam(h, v, v); }},
      {"Limiter", Limiter_Create, Limiter_Connect, Limiter_Destroy,
       [](SonabusHandle h, int32_t v) { Limiter_SetParam(h, v); }},
      {"Volume", Volume_Create, Volume_Connect, Volume_Destroy,
       [](SonabusHandle h, int32_t v) { Volume_SetVol(h, v); }},
      {"Panner", Panner_Create, Panner_Connect, Panner_Destroy,
       [](SonabusHandle h, int32_t v) { Panner_SetPan(h, v); }},
      {"Resonator", Resonator_Create, Resonator_Connect, Resonator_Destroy,
       [](SonabusHandle h, int32_t v) { Resonator_SetParam(h, v, v); }},
  };
  const std::vector<int16_t> input = testsupport::Tone(440, 44100, 2, 8000, 0.8);
  for (const ExtremeCase& c : cases) {
    // The values sit at both ends of the 32-bit range, plus -1; INT32_MIN + 1 is the most negative
    // value whose negation still fits in int32_t.
    for (const int32_t value : {INT32_MIN, INT32_MIN + 1, -1, INT32_MAX}) {
      // A fresh effect for every value, so no parameter left from the previous value shapes this
      // render.
      SonabusHandle effect = Own(c.create(), c.destroy);
      ASSERT_EQ(c.connect(effect, Source(input)), 1) << c.name;
      c.setAll(effect, value);
      // Equal length shows the whole source came through; overflow on the way is what the
      // sanitizer build catches.
      EXPECT_EQ(Render(effect).size(), input.size()) << c.name << " with " << value;
    }
  }
}

}  // namespace

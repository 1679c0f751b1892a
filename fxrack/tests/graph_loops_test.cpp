// Connections that would close a loop in a graph are refused with 2, whatever connects
// them; everything else still connects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fxrack.h"

namespace {

// Objects made for one case, destroyed at its end (mixer inputs belong to their mixer).
class Objects {
 public:
  // Runs when a case's Objects leaves scope at the end of its loop iteration, so each case starts
  // with new objects and none are carried into the next.
  ~Objects() {
    // Every kind's _Destroy releases any object.
    for (FxrackHandle h : owned_) Delay_Destroy(h);
  }
  // Uses EXPECT_NE rather than ASSERT_NE because gtest's ASSERT macros can only be used in
  // functions that return void. A null handle is still recorded and returned.
  FxrackHandle Make(int32_t type) {
    FxrackHandle h = Object_Create(type);
    EXPECT_NE(h, nullptr);
    owned_.push_back(h);
    return h;
  }

 private:
  // Handles in the order they were made. Only Make adds to it, so inputs from Mixer_AddItem or
  // TripleMixer_AddItem are never destroyed here.
  std::vector<FxrackHandle> owned_;
};

// Each case first makes the connections that must succeed, checking them for 0, then returns the
// result of the single connection that closes the loop. That result is expected to be 2.
TEST(GraphLoops, ConnectionsThatCloseALoopAreRefused) {
  struct Case {
    const char* name;
    // Takes the case's Objects so that every handle it makes is freed when the case ends.
    std::function<int32_t(Objects&)> lastConnection;  // after the ones that are fine
  };
  const Case cases[] = {
      {"an effect into itself",
       [](Objects& o) {
         FxrackHandle a = o.Make(FXRACK_DELAY);
         return Plugin_Connect(a, a);
       }},
      {"two effects into each other",
       [](Objects& o) {
         FxrackHandle a = o.Make(FXRACK_DELAY), b = o.Make(FXRACK_TREMOLO);
         EXPECT_EQ(Plugin_Connect(a, b), 0);
         return Plugin_Connect(b, a);
       }},
      {"a loop of three",
       [](Objects& o) {
         FxrackHandle a = o.Make(FXRACK_DELAY), b = o.Make(FXRACK_TREMOLO), c = o.Make(FXRACK_DENOISE);
         EXPECT_EQ(Plugin_Connect(a, b), 0);
         EXPECT_EQ(Plugin_Connect(b, c), 0);
         // The closing edge goes through Input_Connect rather than Plugin_Connect, so the refusal
         // does not depend on which export is used.
         return Input_Connect(c, a);
       }},
      {"a splitter into itself",
       [](Objects& o) {
         FxrackHandle s = o.Make(FXRACK_SIGNALSPLITTER), x = o.Make(FXRACK_DELAY), y = o.Make(FXRACK_TREMOLO);
         // The splitter names itself as one of its own outputs.
         return SignalSplitter_Connect(s, x, s, y);
       }},
      {"a splitter output back into the splitter",
       [](Objects& o) {
         FxrackHandle s = o.Make(FXRACK_SIGNALSPLITTER), x = o.Make(FXRACK_DELAY), y = o.Make(FXRACK_TREMOLO),
                      z = o.Make(FXRACK_VOLPAN);
         EXPECT_EQ(SignalSplitter_Connect(s, x, y, z), 0);
         // y is already an output of s, so feeding y back into s closes s to y to s.
         return Plugin_Connect(y, s);
       }},
      {"a mixer's sum into one of its own inputs",
       [](Objects& o) {
         FxrackHandle m = o.Make(FXRACK_MIXER), e = o.Make(FXRACK_DELAY);
         FxrackHandle input = Mixer_AddItem(m);
         EXPECT_EQ(Mixer_Connect(m, e), 0);
         // e already takes the mixer's sum, so feeding e into one of the mixer's inputs closes the
         // loop through that input.
         return Plugin_Connect(e, input);
       }},
      {"a mixer holding itself",
       [](Objects& o) {
         FxrackHandle m = o.Make(FXRACK_MIXER);
         // The mixer's own new input is given as the target of its sum.
         return Mixer_Connect(m, Mixer_AddItem(m));
       }},
      {"a three-bus mixer into its own input",
       [](Objects& o) {
         FxrackHandle m = o.Make(FXRACK_TRIPLEMIXER);
         // The three-bus mixer sends bus 1 to one of its own inputs.
         return TripleMixer_Connect(m, 1, TripleMixer_AddItem(m));
       }},
      {"a track playing itself",
       [](Objects& o) {
         FxrackHandle t = o.Make(FXRACK_TRACK);
         // Entry 0 of the track names the track itself as the object it plays.
         return Track_ModifyItem(t, 0, t, 0, 44100, 0);
       }},
      {"two tracks playing each other",
       [](Objects& o) {
         FxrackHandle t = o.Make(FXRACK_TRACK), u = o.Make(FXRACK_TRACK);
         EXPECT_EQ(Track_ModifyItem(t, 0, u, 0, 44100, 0), 0);
         // Entry 3 of u plays t, while entry 0 of t already plays u.
         return Track_ModifyItem(u, 3, t, 0, 44100, 0);
       }},
      {"an angelizer playing itself",
       [](Objects& o) {
         FxrackHandle a = o.Make(FXRACK_ANGELIZER);
         // The angelizer is given itself as the object it plays.
         return Angelizer_SetParam(a, a, 0, 44100, 0);
       }},
      {"an angelizer playing a track that plays it",
       [](Objects& o) {
         FxrackHandle a = o.Make(FXRACK_ANGELIZER), t = o.Make(FXRACK_TRACK);
         EXPECT_EQ(Track_ModifyItem(t, 0, a, 0, 44100, 0), 0);
         // t already plays a, so a playing t closes a to t to a.
         return Angelizer_SetParam(a, t, 0, 44100, 0);
       }},
  };
  // A new Objects for each case, destroyed at the end of every iteration.
  for (const Case& c : cases) {
    Objects objects;
    EXPECT_EQ(c.lastConnection(objects), 2) << c.name;
  }
}

// Objects reached along more than one path, but with no cycle, must still connect with 0.
TEST(GraphLoops, SharedObjectsThatMakeNoLoopStillConnect) {
  Objects o;
  // One flow split three ways and summed again: a diamond, not a loop.
  FxrackHandle source = o.Make(FXRACK_WAVEFILE), s = o.Make(FXRACK_SIGNALSPLITTER);
  FxrackHandle x = o.Make(FXRACK_DELAY), y = o.Make(FXRACK_TREMOLO), z = o.Make(FXRACK_VOLPAN);
  FxrackHandle m = o.Make(FXRACK_MIXER), out = o.Make(FXRACK_DENOISE);
  EXPECT_EQ(Input_Connect(source, s), 0);
  EXPECT_EQ(SignalSplitter_Connect(s, x, y, z), 0);
  // Each branch gets a new mixer input, so the mixer sums three flows that all come from the same
  // splitter.
  for (FxrackHandle branch : {x, y, z}) EXPECT_EQ(Plugin_Connect(branch, Mixer_AddItem(m)), 0);
  EXPECT_EQ(Mixer_Connect(m, out), 0);
  // Two tracks sharing a source, one inside the other.
  FxrackHandle t = o.Make(FXRACK_TRACK), u = o.Make(FXRACK_TRACK), a = o.Make(FXRACK_ANGELIZER);
  // t and u both play source, and u also plays t, so source is reached from u two ways without a
  // cycle.
  EXPECT_EQ(Track_ModifyItem(t, 0, source, 0, 100, 0), 0);
  EXPECT_EQ(Track_ModifyItem(u, 0, source, 0, 100, 0), 0);
  EXPECT_EQ(Track_ModifyItem(u, 1, t, 100, 200, 0), 0);
  // The angelizer plays u, which sits on top of t and source; nothing here leads back to the
  // angelizer.
  EXPECT_EQ(Angelizer_SetParam(a, u, 0, 200, 0), 0);
  // A null object in an entry is accepted with 0.
  EXPECT_EQ(Track_ModifyItem(t, 1, nullptr, 0, 0, 0), 0) << "an empty entry";
}

}  // namespace

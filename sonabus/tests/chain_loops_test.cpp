// A chain never loops: a connection that would make an object read from itself, directly
// or through other objects, is refused with 0; sharing a source is fine.
#include <functional>

#include "render_helpers.h"

using namespace sonabus_test;

class ChainLoopsTest : public ChainTest {};

TEST_F(ChainLoopsTest, ConnectionsThatCloseALoopAreRefused) {
  struct Case {
    const char* name;
    // Each lambda builds its objects, makes the connections that must succeed, and returns the
    // result of the one that would close a loop.
    std::function<int32_t()> lastConnection;  // after the ones that are fine
  };
  const Case cases[] = {
      {"an effect reading itself",
       [&] {
         SonabusHandle v = Own(Volume_Create(), Volume_Destroy);
         return Volume_Connect(v, v);
       }},
      {"two effects reading each other",
       [&] {
         SonabusHandle d = Own(Delay_Create(), Delay_Destroy);
         SonabusHandle v = Own(Volume_Create(), Volume_Destroy);
         // The delay now reads the volume, so the volume reading the delay closes a two-step loop.
         EXPECT_EQ(Delay_Connect(d, v), 1);
         return Volume_Connect(v, d);
       }},
      {"a mixer holding itself",
       [&] {
         SonabusHandle m = Own(Mixer_Create(), Mixer_Destroy);
         return Mixer_AddItem(m, m);
       }},
      {"a mixer holding an effect that reads the mixer",
       [&] {
         SonabusHandle m = Own(Mixer_Create(), Mixer_Destroy);
         SonabusHandle e = Own(Tremolo_Create(), Tremolo_Destroy);
         // The tremolo reads the mixer, so adding the tremolo to that mixer closes the loop.
         EXPECT_EQ(Tremolo_Connect(e, m), 1);
         return Mixer_AddItem(m, e);
       }},
      {"a track playing itself",
       [&] {
         SonabusHandle t = Own(Track_Create(), Track_Destroy);
         EXPECT_EQ(Track_Init(t), 1);
         return Track_ModifyEntry(t, 0, t, 0, 1024);
       }},
      {"a track playing a mixer that holds the track",
       [&] {
         SonabusHandle t = Own(Track_Create(), Track_Destroy);
         SonabusHandle m = Own(Mixer_Create(), Mixer_Destroy);
         EXPECT_EQ(Track_Init(t), 1);
         // Once the mixer holds the track, a track entry on that mixer closes the loop through it.
         EXPECT_EQ(Mixer_AddItem(m, t), 1);
         return Track_ModifyEntry(t, 2, m, 0, 1024);
       }},
  };
  // Every case must be refused with 0.
  for (const Case& c : cases) EXPECT_EQ(c.lastConnection(), 0) << c.name;
}

TEST_F(ChainLoopsTest, SharedSourcesStillConnect) {
  SonabusHandle file = Source(std::vector<int16_t>(2 * 4096, 100));
  SonabusHandle d = Own(Delay_Create(), Delay_Destroy);
  SonabusHandle v = Own(Volume_Create(), Volume_Destroy);
  SonabusHandle m = Own(Mixer_Create(), Mixer_Destroy);
  // One source read by the delay, the volume and the mixer is shared, not a cycle.
  EXPECT_EQ(Delay_Connect(d, file), 1);
  EXPECT_EQ(Volume_Connect(v, file), 1);
  EXPECT_EQ(Mixer_AddItem(m, d), 1);
  EXPECT_EQ(Mixer_AddItem(m, v), 1);
  EXPECT_EQ(Mixer_AddItem(m, file), 1);
  // The volume now reads the delay, which reads the source; nothing reads the mixer, so there is
  // still no cycle.
  EXPECT_EQ(Volume_Connect(v, d), 1) << "reconnecting inside a diamond";
}

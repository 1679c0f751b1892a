// The Pegelmeter object: a pass-through whose levels trail its reads by 30 blocks, read
// here between the stream writer's blocks through its progress callback.
#include "render_helpers.h"

using namespace sonabus_test;

namespace {

constexpr size_t kBlockFrames = 1024;

SonabusHandle g_meter = nullptr;
std::vector<std::pair<int32_t, int32_t>> g_levels;
int32_t NoteLevels(int32_t) {
  g_levels.emplace_back(Pegelmeter_GetLevelL(g_meter), Pegelmeter_GetLevelR(g_meter));
  return 0;
}

// Block k peaks at 100 (k + 1) on the left and 7 (k + 1) on the right (negative on odd
// blocks); block 5 holds -32768.
std::vector<int16_t> PeakBlocks(size_t blocks) {
  std::vector<int16_t> samples(2 * kBlockFrames * blocks, 0);
  for (size_t k = 0; k < blocks; ++k) {
    const int sign = k % 2 ? -1 : 1;
    int16_t* block = samples.data() + 2 * kBlockFrames * k;
    block[2 * 17] = static_cast<int16_t>(sign * 100 * static_cast<int>(k + 1));
    block[2 * 300 + 1] = static_cast<int16_t>(sign * 7 * static_cast<int>(k + 1));
    block[2 * 500] = static_cast<int16_t>(50 * static_cast<int>(k + 1));
  }
  if (blocks > 5) samples[2 * kBlockFrames * 5 + 2 * 900] = -32768;
  return samples;
}

std::pair<int32_t, int32_t> PeakOf(size_t block) {
  if (block == 5) return {32767, 7 * 6};
  return {100 * static_cast<int32_t>(block + 1), 7 * static_cast<int32_t>(block + 1)};
}

}  // namespace

class LevelMeterTest : public ChainTest {};

TEST_F(LevelMeterTest, LevelsAreZeroForThirtyReadsThenTrailByThirtyBlocks) {
  const auto input = PeakBlocks(40);
  SonabusHandle src = Source(input);
  g_meter = Own(Pegelmeter_Create(), Pegelmeter_Destroy);
  ASSERT_EQ(Pegelmeter_Connect(g_meter, src), 1);
  EXPECT_EQ(Pegelmeter_GetLevelL(g_meter), 0);

  // With the end position the writer makes exactly 40 reads (no last empty one).
  g_levels.clear();
  const auto out = Render(g_meter, 40 * kBlockFrames, NoteLevels);
  EXPECT_EQ(out, input) << "the meter passes its source through untouched";
  ASSERT_EQ(g_levels.size(), 40u);
  for (size_t read = 1; read <= 40; ++read) {
    const auto expected = read <= 30 ? std::pair<int32_t, int32_t>{0, 0} : PeakOf(read - 31);
    EXPECT_EQ(g_levels[read - 1], expected) << "after read " << read;
  }

  // A rewind (the next render starts with one) forgets only the newest peaks: the older
  // ones still come out, then the cleared entry, then the new render's blocks.
  g_levels.clear();
  Render(g_meter, 40 * kBlockFrames, NoteLevels);
  ASSERT_EQ(g_levels.size(), 40u);
  for (size_t read = 1; read <= 29; ++read)
    EXPECT_EQ(g_levels[read - 1], PeakOf(read + 9)) << "second render, read " << read;
  EXPECT_EQ(g_levels[29], (std::pair<int32_t, int32_t>{0, 0})) << "the entry the rewind cleared";
  for (size_t read = 31; read <= 40; ++read)
    EXPECT_EQ(g_levels[read - 1], PeakOf(read - 31)) << "second render, read " << read;
}

TEST_F(LevelMeterTest, HandlesAreChecked) {
  SonabusHandle meter = Own(Pegelmeter_Create(), Pegelmeter_Destroy);
  SonabusHandle src = Source(PeakBlocks(2));
  EXPECT_EQ(Pegelmeter_Connect(meter, nullptr), 0);
  EXPECT_EQ(Pegelmeter_Connect(nullptr, src), 0);
  EXPECT_EQ(Pegelmeter_Connect(src, meter), 0) << "a WaveFile takes no source";
  EXPECT_EQ(Pegelmeter_GetLevelL(nullptr), 0);
  EXPECT_EQ(Pegelmeter_GetLevelR(nullptr), 0);
  EXPECT_EQ(Pegelmeter_Destroy(nullptr), 0);
  // Envelope_Connect is the same connect as the meter's.
  SonabusHandle envelope = Own(Envelope_Create(), Envelope_Destroy);
  EXPECT_EQ(Pegelmeter_Connect(envelope, src), 1);
  EXPECT_EQ(Envelope_Connect(meter, src), 1);
  g_meter = meter;
  g_levels.clear();
  EXPECT_EQ(Render(meter, 0, NoteLevels).size(), 2 * 2 * kBlockFrames);
  EXPECT_EQ(g_levels.size(), 3u) << "two blocks and the empty read that ends the render";
}

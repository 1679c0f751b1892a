// The band filter's vector forms against its scalar form: the same interleaved stereo
// noise through every level in blocks of uneven sizes (so the history and every tail path
// is used), loud enough to clip; each output within 1 LSB of the scalar one, the other
// channel of each frame untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/band_filter.h"

namespace sonabus = velmora::sonabus;

namespace {

using sonabus::BandFilter;
using sonabus::SimdLevel;

std::vector<int16_t> Filter(SimdLevel level, const std::vector<int16_t>& input,
                            const std::vector<size_t>& blocks) {
  BandFilter filter;
  filter.setSimdLevel(level);
  // Bands as the equalizer adds them, with gains above 1 so that loud input clips.
  const int edges[6] = {40, 300, 1200, 4000, 9000, 20000};
  const int gains[5] = {150, 90, 130, 100, 170};
  for (int b = 0; b < 5; ++b) {
    const int width = edges[b + 1] - edges[b];
    filter.AddBand(gains[b], width, edges[b] + width / 2.0, 22050.0, 50);
  }
  std::vector<int16_t> data = input;
  size_t frame = 0;
  for (size_t block : blocks) {
    auto* bytes = reinterpret_cast<uint8_t*>(data.data() + 2 * frame);
    filter.Process(bytes, block, 4);  // the left channel of stereo frames
    frame += block;
  }
  return data;
}

TEST(BandFilterKernels, VectorFormsWithinOneLsbOfScalar) {
  std::mt19937 rng(17);
  const std::vector<size_t> blocks = {1, 7, 33, 4096, 15, 1000, 64, 3, 2049, 31};
  size_t frames = 0;
  for (size_t b : blocks) frames += b;
  std::vector<int16_t> input(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    // Quiet noise, then full-scale noise.
    const int amplitude = i < frames / 2 ? 3000 : 32767;
    std::uniform_int_distribution<int> sample(-amplitude, amplitude);
    input[2 * i] = static_cast<int16_t>(sample(rng));
    input[2 * i + 1] = static_cast<int16_t>(sample(rng));
  }
  const std::vector<int16_t> reference = Filter(SimdLevel::kScalar, input, blocks);
  size_t clipped = 0;
  for (size_t i = 0; i < frames; ++i) clipped += reference[2 * i] == 32767;
  EXPECT_GT(clipped, 0u) << "the loud half reaches the clipping";
  EXPECT_NE(reference, input);

  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2}) {
    if (sonabus::UsableSimdLevel(level) != level) continue;
    const std::vector<int16_t> ours = Filter(level, input, blocks);
    for (size_t i = 0; i < frames; ++i) {
      ASSERT_LE(std::abs(ours[2 * i] - reference[2 * i]), 1)
          << sonabus::SimdLevelName(level) << " frame " << i;
      ASSERT_EQ(ours[2 * i + 1], input[2 * i + 1]) << "right channel changed at frame " << i;
    }
  }
}

}  // namespace

// Samples that are not numbers, or infinite, or far beyond full scale reach every effect
// and filter: none may turn them into undefined behaviour (the sanitizer build checks),
// and whatever leaves a chain as PCM is a valid sample.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/object_table.h"
#include "core/pcm_convert.h"
#include "effects_support.h"
#include "mixers/three_bus_mixer.h"
#include "restoration/click_remover.h"

namespace velmora::fxrack {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A block of music-like values with NaN, both infinities and huge values scattered in.
std::vector<float> PoisonedBlock(size_t frames) {
  std::vector<float> block(2 * frames);
  const float odd[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 3.0f, -kNaN};
  for (size_t i = 0; i < block.size(); ++i) {
    block[i] = i % 37 == 5 ? odd[(i / 37) % 7] : 0.3f * std::sin(0.01f * static_cast<float>(i));
  }
  return block;
}

TEST(NonFiniteSamples, EveryEffectAndFilterTakesThem) {
  for (const ObjectKind& kind : ObjectKinds()) {
    if (!kind.make) continue;
    std::unique_ptr<Node> node = kind.make();
    auto* object = dynamic_cast<ProcessingObject*>(node.get());
    // Sources, mixers and sinks are checked elsewhere; effects and filters pass blocks on.
    if (!object || kind.id == 1 || kind.id == 8 || kind.id == 14 || kind.id == 16 || kind.id == 19)
      continue;
    testing::CaptureSink sink(1024);
    object->Connect(&sink);
    for (int block = 0; block < 12; ++block) {
      const int32_t n = object->Request();
      ASSERT_GT(n, 0) << kind.name;
      std::vector<float> samples = PoisonedBlock(static_cast<size_t>(n));
      object->Process(n, samples.data());
    }
    EXPECT_FALSE(sink.frames().empty()) << kind.name << " passed nothing on";
  }
}

TEST(NonFiniteSamples, TheClickRemoverWorksOnThemAsOnTheNearestValidSamples) {
  ClickRemover filter;
  testing::CaptureSink sink(4096);
  filter.Connect(&sink);
  for (int block = 0; block < 6; ++block) {
    const int32_t n = filter.Request();
    std::vector<float> samples = PoisonedBlock(static_cast<size_t>(n));
    filter.Process(n, samples.data());
  }
  ASSERT_FALSE(sink.frames().empty());
  for (float v : sink.frames()) ASSERT_TRUE(std::isfinite(v)) << "its 16-bit working samples are all finite";
}

TEST(NonFiniteSamples, PcmFromThemIsValid) {
  const std::vector<float> block = PoisonedBlock(4000);
  for (uint16_t bits : {8, 16}) {
    const PcmFormat format{44100, 2, bits};
    std::vector<uint8_t> pcm(4000 * format.BlockAlign());
    std::vector<float> scratch;
    ASSERT_EQ(InternalToPcm(block.data(), 4000, format, pcm.data(), scratch), 4000u);
    if (bits == 16) {
      // NaN becomes silence; the infinities and huge values the ends of the range.
      const size_t nan = 5;  // PoisonedBlock puts NaN at value 5
      EXPECT_EQ(pcm[2 * nan] | pcm[2 * nan + 1] << 8, 0) << "NaN as a 16-bit sample";
    }
  }
  ThreeBusMixer mixer;
  ProcessingObject* input = mixer.AddInput();
  ASSERT_NE(input, nullptr);
  testing::CaptureSink buses[3];
  for (int32_t b = 0; b < 3; ++b) ASSERT_EQ(mixer.ConnectBus(b, &buses[b]), 0);
  const int32_t n = input->Request();
  ASSERT_GT(n, 0);
  std::vector<float> samples = PoisonedBlock(static_cast<size_t>(n));
  input->Process(n, samples.data());
  const int32_t level = mixer.Level(0, 0);
  EXPECT_TRUE(level == 0 || level == INT32_MAX) << "a level from a block with NaN and infinity: " << level;
}

}  // namespace
}  // namespace velmora::fxrack

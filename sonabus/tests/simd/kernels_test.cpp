// The vector forms of the numerical kernels against their portable scalar forms, at every
// level this processor supports, on random data that reaches the clipping and the
// padding; and the level switch itself. Built from the library's sources, since the
// kernels are internal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/simd_level.h"
#include "mp3/kernels.h"
#include "mp3/synthesis.h"

namespace sonabus = velmora::sonabus;

namespace {

using sonabus::SimdLevel;
namespace mp3 = sonabus::mp3;

std::vector<SimdLevel> VectorLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel l : {SimdLevel::kSse2, SimdLevel::kAvx2}) {
    if (sonabus::UsableSimdLevel(l) == l) levels.push_back(l);
  }
  return levels;
}

#define SKIP_WITHOUT_VECTOR_FORMS()                                              \
  if (VectorLevels().empty()) GTEST_SKIP() << "this build or processor has only the scalar forms"

float MaxAbs(const float* x, int n) {
  float m = 0.0f;
  for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(x[i]));
  return m;
}

// Largest difference relative to the larger of the two arrays' magnitudes.
double RelativeDifference(const float* a, const float* b, int n) {
  double diff = 0.0;
  for (int i = 0; i < n; ++i) diff = std::max(diff, std::fabs(double{a[i]} - b[i]));
  const double scale = std::max({MaxAbs(a, n), MaxAbs(b, n), 1e-30f});
  return diff / scale;
}

TEST(SimdLevels, SwitchAndTablesAgree) {
  const char* wanted = std::getenv("SONABUS_SIMD");
  if (wanted != nullptr && std::string(wanted) == "scalar") {
    EXPECT_EQ(sonabus::ActiveSimdLevel(), SimdLevel::kScalar);
  } else if (wanted != nullptr && std::string(wanted) == "sse2") {
    EXPECT_EQ(sonabus::ActiveSimdLevel(), sonabus::UsableSimdLevel(SimdLevel::kSse2));
  } else {
    EXPECT_EQ(sonabus::ActiveSimdLevel(), sonabus::SupportedSimdLevel());
  }
#if defined(__x86_64__) && !defined(SONABUS_SCALAR_ONLY)
  EXPECT_NE(sonabus::SupportedSimdLevel(), SimdLevel::kScalar) << "every x86-64 has SSE2";
#endif
  for (SimdLevel l : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
    EXPECT_EQ(mp3::KernelsFor(l).level, sonabus::UsableSimdLevel(l)) << sonabus::SimdLevelName(l);
  }
}

// Twenty granules through the scalar and the vector filter, each with its own history;
// the rows' padding holds huge values that must never reach the output.
TEST(Mp3Kernels, SynthesisWithinOneLsbOfScalar) {
  SKIP_WITHOUT_VECTOR_FORMS();
  std::mt19937 rng(11);
  for (SimdLevel level : VectorLevels()) {
    const mp3::Kernels& vec = mp3::KernelsFor(level);
    const mp3::Kernels& ref = mp3::KernelsFor(SimdLevel::kScalar);
    alignas(32) float ringRef[16][64] = {};
    alignas(32) float ringVec[16][64] = {};
    int newestRef = 0;
    int newestVec = 0;
    int exact = 0;
    for (int granule = 0; granule < 20; ++granule) {
      // Quiet, loud (clipping) and silent granules in turn.
      const float scale = granule % 3 == 0 ? 0.05f : (granule % 3 == 1 ? 3.0f : 0.0f);
      std::uniform_real_distribution<float> value(-scale, scale);
      alignas(32) float slots[32][mp3::kSlotStride];
      for (auto& row : slots) {
        for (int t = 0; t < mp3::kSlotStride; ++t) row[t] = t < 18 ? value(rng) : 1e30f;
      }
      int16_t outRef[576];
      int16_t outVec[576];
      ref.synthesize(slots, ringRef, &newestRef, outRef);
      vec.synthesize(slots, ringVec, &newestVec, outVec);
      ASSERT_EQ(newestRef, newestVec);
      for (int i = 0; i < 576; ++i) {
        ASSERT_LE(std::abs(outRef[i] - outVec[i]), 1)
            << sonabus::SimdLevelName(level) << " granule " << granule << " sample " << i;
        exact += outRef[i] == outVec[i];
      }
      if (granule % 3 == 1) {
        EXPECT_TRUE(std::any_of(outVec, outVec + 576, [](int16_t s) { return s == 32767; }))
            << "loud granule reaches the clipping";
      }
    }
    // Rounding may differ by one on a few samples with FMA, never on most.
    EXPECT_GT(exact, 20 * 576 * 99 / 100) << sonabus::SimdLevelName(level);
  }
}

TEST(Mp3Kernels, ImdctBlocksMatchScalar) {
  SKIP_WITHOUT_VECTOR_FORMS();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (SimdLevel level : VectorLevels()) {
    const mp3::Kernels& vec = mp3::KernelsFor(level);
    const mp3::Kernels& ref = mp3::KernelsFor(SimdLevel::kScalar);
    alignas(32) float overlapRef[18] = {};
    alignas(32) float overlapVec[18] = {};
    // Block types in the order a stream switches them, with short blocks in between.
    const int kinds[] = {0, 1, 2, 3, 0, 0, 1, 2, 2, 3, 0};
    for (int kind : kinds) {
      float x[18];
      for (float& v : x) v = value(rng);
      float outRef[18];
      float outVec[18];
      if (kind == 2) {
        ref.shortBlock(x, overlapRef, outRef);
        vec.shortBlock(x, overlapVec, outVec);
      } else {
        ref.longBlock(x, kind, overlapRef, outRef);
        vec.longBlock(x, kind, overlapVec, outVec);
      }
      EXPECT_LT(RelativeDifference(outRef, outVec, 18), 1e-6)
          << sonabus::SimdLevelName(level) << " block type " << kind;
      EXPECT_LT(RelativeDifference(overlapRef, overlapVec, 18), 1e-6)
          << sonabus::SimdLevelName(level) << " overlap after block type " << kind;
      EXPECT_GT(MaxAbs(outVec, 18), 0.0f);
    }
  }
}

TEST(Mp3Kernels, AliasReductionStereoAndScalingMatchScalar) {
  SKIP_WITHOUT_VECTOR_FORMS();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::uniform_int_distribution<int32_t> quantized(-mp3::kMaxQuantized, mp3::kMaxQuantized);
  for (SimdLevel level : VectorLevels()) {
    const mp3::Kernels& vec = mp3::KernelsFor(level);
    const mp3::Kernels& ref = mp3::KernelsFor(SimdLevel::kScalar);
    const char* name = sonabus::SimdLevelName(level);
    for (int boundaries : {1, 7, 31}) {
      alignas(32) float a[576];
      for (float& v : a) v = value(rng);
      alignas(32) float b[576];
      std::memcpy(b, a, sizeof(a));
      ref.reduceAliasing(a, boundaries);
      vec.reduceAliasing(b, boundaries);
      EXPECT_LT(RelativeDifference(a, b, 576), 1e-6) << name << " " << boundaries;
      // Lines past the last boundary's upper half stay as they were.
      EXPECT_EQ(std::memcmp(a + 18 * boundaries + 8, b + 18 * boundaries + 8,
                            sizeof(float) * (576 - 18 * boundaries - 8)),
                0);
    }
    // Every count up to a few vectors, so that each remainder path runs.
    for (int count = 0; count <= 41; ++count) {
      std::vector<int32_t> q(static_cast<size_t>(count) + 1);
      for (int32_t& v : q) v = count % 2 ? quantized(rng) : quantized(rng) % 4;
      q[0] = count % 3 == 0 ? mp3::kMaxQuantized : -mp3::kMaxQuantized;
      std::vector<float> outRef(q.size(), -7.0f);
      std::vector<float> outVec(q.size(), -7.0f);
      ref.scaleLines(q.data(), outRef.data(), count, 0.375f);
      vec.scaleLines(q.data(), outVec.data(), count, 0.375f);
      for (size_t i = 0; i < q.size(); ++i) {
        ASSERT_EQ(std::signbit(outRef[i]), std::signbit(outVec[i])) << name << " line " << i;
        ASSERT_EQ(outRef[i], outVec[i]) << name << " count " << count << " line " << i;
      }
      EXPECT_EQ(outVec[static_cast<size_t>(count)], -7.0f) << "no line past count is written";

      std::vector<float> lRef(q.size()), rRef(q.size());
      for (size_t i = 0; i < q.size(); ++i) {
        lRef[i] = value(rng);
        rRef[i] = value(rng);
      }
      std::vector<float> lVec = lRef;
      std::vector<float> rVec = rRef;
      ref.midSide(lRef.data(), rRef.data(), count);
      vec.midSide(lVec.data(), rVec.data(), count);
      EXPECT_EQ(lRef, lVec) << name << " count " << count;
      EXPECT_EQ(rRef, rVec) << name << " count " << count;
    }
  }
}

}  // namespace

// Mutated WAV headers through every function that takes a file name: nothing may crash
// or read out of bounds (the test build runs under ASan/UBSan), and a file that does
// not load is never changed.
#include <cstdlib>
#include <random>

#include <testsupport/signals.h>

#include "render_helpers.h"

using namespace sonabus_test;
using testsupport::Bytes;

namespace {

Bytes Mutate(const Bytes& seed, std::mt19937& rng) {
  Bytes b = seed;
  const int kind = rng() % 6;
  const size_t headerEnd = std::min<size_t>(b.size(), 96);
  switch (kind) {
    case 0:  // flip random header bytes
      for (int i = 0, n = 1 + rng() % 6; i < n; ++i) b[rng() % headerEnd] ^= static_cast<uint8_t>(1 + rng() % 255);
      break;
    case 1: {  // an extreme value in a size field
      static const uint32_t values[] = {0, 1, 3, 15, 16, 17, 18, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffffc};
      const size_t at = (rng() % (headerEnd - 4)) & ~size_t{3};
      const uint32_t v = values[rng() % std::size(values)];
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
      break;
    }
    case 2:  // truncate anywhere
      b.resize(rng() % b.size());
      break;
    case 3: {  // a chunk id moved elsewhere
      static const char* ids[] = {"RIFF", "WAVE", "fmt ", "data", "LIST"};
      const char* id = ids[rng() % 5];
      const size_t at = rng() % (headerEnd - 4);
      std::copy(id, id + 4, b.begin() + at);
      break;
    }
    case 4:  // random bytes over a stretch of the header
      for (size_t i = rng() % headerEnd, n = rng() % 16; n-- && i < b.size(); ++i) b[i] = static_cast<uint8_t>(rng());
      break;
    default:  // format fields changed to near-CD values
      if (b.size() > 40) {
        b[22] = static_cast<uint8_t>(rng() % 3);
        b[34] = static_cast<uint8_t>(rng() % 2 ? 16 : 8);
      }
      break;
  }
  return b;
}

}  // namespace

TEST(WavFuzz, TwoThousandMutatedHeadersThroughEveryFileFunction) {
  testsupport::TempDir dir;
  testsupport::WavSpec spec;
  spec.chunksBeforeData = {{"LIST", Bytes(10, 'q'), std::nullopt}};
  spec.chunksAfterData = {{"junk", Bytes(6, 1), std::nullopt}};
  const Bytes seed = testsupport::BuildWav(spec, testsupport::ToBytes(testsupport::Noise(1, 2, 3000, 0.3)));
  // A hand run may pick another seed and length (VELMORA_FUZZ_SEED, VELMORA_FUZZ_CASES).
  const char* seedText = std::getenv("VELMORA_FUZZ_SEED");
  const char* casesText = std::getenv("VELMORA_FUZZ_CASES");
  std::mt19937 rng(seedText ? std::strtoul(seedText, nullptr, 10) : 20261212);
  const int cases = casesText ? std::atoi(casesText) : 2000;
  const std::string path = (dir / "fuzz.wav").string();
  const std::string out = (dir / "out.wav").string();
  WaveCanvas canvas{nullptr, [](void*, const WavePoint*, int32_t) {}};
  int loaded = 0;
  for (int i = 0; i < cases; ++i) {
    const Bytes bytes = Mutate(seed, rng);
    testsupport::WriteFileBytes(path, bytes);

    SonabusHandle w = WaveFile_Create();
    const bool loads = WaveFile_LoadFile(w, path.c_str()) == 1;
    if (loads) {
      ++loaded;
      WaveFile_SetParam(w, rng() % 4000, rng() % 4000, rng() % 2);
      ASSERT_EQ(WaveStream_Init(w, out.c_str()), 1);
      WaveStream_SetEndPos(8000);
      WaveStream_Start(nullptr);
    }
    WaveFile_Destroy(w);
    WAVEFORMATEX f;
    ASSERT_EQ(GetWavHeader(path.c_str(), &f), 1);
    GetWavLengthMS(path.c_str());
    WaveGetMaxPeak(path.c_str(), nullptr);
    DrawWave(path.c_str(), &canvas, 1 + static_cast<int32_t>(rng() % 50), 64);
    ASSERT_EQ(ResizeFile(path.c_str(), static_cast<int32_t>(bytes.size())), 1);
    ASSERT_EQ(testsupport::ReadFileBytes(path), bytes) << "case " << i << ": reading changed the file";

    const int32_t added = PauseEinfuegen(path.c_str(), 1);
    const int32_t removed = PauseLoeschen(path.c_str(), 1);
    const int32_t normalized = NormalizeWave(path.c_str(), nullptr);
    if (!loads) {
      EXPECT_EQ(added, 0) << "case " << i;
      EXPECT_EQ(removed, 0) << "case " << i;
      EXPECT_EQ(normalized, 0) << "case " << i;
      ASSERT_EQ(testsupport::ReadFileBytes(path), bytes) << "case " << i << ": a file that does not load was changed";
    }
    ASSERT_FALSE(std::filesystem::exists(path + "0")) << "case " << i;
  }
  EXPECT_GT(loaded, cases / 20) << "the mutations also produce loadable files";
  EXPECT_LT(loaded, cases - cases / 20) << "the mutations mostly break the header";
}

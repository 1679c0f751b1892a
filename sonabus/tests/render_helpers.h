// Helpers for driving sonabus chains from tests: generated CD-format files as sources and
// the library's own stream writer as the sink.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "sonabus.h"

namespace sonabus_test {

class ChainTest : public ::testing::Test {
 protected:
  ~ChainTest() override {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) it->destroy(it->handle);
  }

  // A WaveFile over a new CD-format file holding the interleaved samples.
  SonabusHandle Source(const std::vector<int16_t>& samples, bool preload = false) {
    const auto path = dir_ / ("source" + std::to_string(counter_++) + ".wav");
    testsupport::WritePcm16Wav(path, 44100, 2, samples);
    SonabusHandle h = Own(WaveFile_Create(), WaveFile_Destroy);
    if (preload) WaveFile_SetPreload(h, 1);
    EXPECT_EQ(WaveFile_LoadFile(h, path.c_str()), 1) << "generated file did not load";
    return h;
  }

  SonabusHandle Own(SonabusHandle h, int32_t (*destroy)(SonabusHandle)) {
    EXPECT_NE(h, nullptr);
    owned_.push_back({h, destroy});
    return h;
  }

  // Renders the chain that ends in `last` with the stream writer and returns the samples
  // of the file it wrote (checking the header sizes on the way).
  std::vector<int16_t> Render(SonabusHandle last, uint32_t endFrames = 0,
                              ProgressCallback callback = nullptr) {
    const auto path = dir_ / ("render" + std::to_string(counter_++) + ".wav");
    EXPECT_EQ(WaveStream_Init(last, path.c_str()), 1);
    if (endFrames) WaveStream_SetEndPos(endFrames);
    EXPECT_EQ(WaveStream_Start(callback), 1);
    const auto bytes = testsupport::ReadFileBytes(path);
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44) return {};
    EXPECT_EQ(testsupport::GetU32(bytes.data() + 4), bytes.size() - 8) << "RIFF size";
    EXPECT_EQ(testsupport::GetU32(bytes.data() + 40), bytes.size() - 44) << "data size";
    return testsupport::ToSamples(testsupport::Bytes(bytes.begin() + 44, bytes.end()));
  }

  testsupport::TempDir dir_;

 private:
  struct Owned {
    SonabusHandle handle;
    int32_t (*destroy)(SonabusHandle);
  };
  std::vector<Owned> owned_;
  int counter_ = 0;
};

// Truncation toward zero and storage in 16 bits without clamping.
inline int16_t Wrap16(double v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(v)));
}
inline int16_t Clamp16(double v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

}  // namespace sonabus_test

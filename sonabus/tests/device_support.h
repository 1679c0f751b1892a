// Helpers for the tests that play and record through the virtual device: what it played
// (appended to played.wav in the working folder), waiting for a state, and sources.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "sonabus.h"

namespace sonabus_test {

using namespace std::chrono_literals;

// Polls `done` until it holds or `limit` passes (a guard against hangs, not a timing goal).
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The sound the virtual output device appended to played.wav since construction. Read
// it after WaveOut_Disconnect, when the device has written its header.
class PlayedSound {
 public:
  PlayedSound() : before_(DataBytes()) {}

  std::vector<int16_t> Samples() const {
    const auto wav = testsupport::ReadWav(kPath);
    if (!wav) return {};
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->sampleRate, 44100u);
    const auto all = wav->Samples16();
    const size_t skip = before_ / 2;
    return skip >= all.size() ? std::vector<int16_t>{}
                              : std::vector<int16_t>(all.begin() + static_cast<long>(skip), all.end());
  }

 private:
  static constexpr const char* kPath = "played.wav";
  static size_t DataBytes() {
    if (!std::filesystem::exists(kPath)) return 0;
    const auto wav = testsupport::ReadWav(kPath);
    return wav ? wav->data.size() : 0;
  }
  size_t before_;
};

// Interleaved stereo frames from two per-frame functions.
template <typename Left, typename Right>
std::vector<int16_t> Frames(size_t count, Left left, Right right) {
  std::vector<int16_t> samples(2 * count);
  for (size_t f = 0; f < count; ++f) {
    samples[2 * f] = static_cast<int16_t>(left(f));
    samples[2 * f + 1] = static_cast<int16_t>(right(f));
  }
  return samples;
}

// Owns WaveFile objects over generated CD-format files in a temporary folder, and leaves
// the output engine disconnected.
class DeviceTest : public ::testing::Test {
 protected:
  ~DeviceTest() override {
    PreviewStop();
    WaveXFade_PreviewStop();
    WaveOut_Disconnect();
    for (SonabusHandle h : files_) WaveFile_Destroy(h);
  }

  std::string WriteCd(const std::string& name, const std::vector<int16_t>& samples) {
    const auto path = dir_ / name;
    testsupport::WritePcm16Wav(path, 44100, 2, samples);
    return path.string();
  }

  SonabusHandle Load(const std::string& path) {
    SonabusHandle h = WaveFile_Create();
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(WaveFile_LoadFile(h, path.c_str()), 1) << path;
    files_.push_back(h);
    return h;
  }

  SonabusHandle Source(const std::vector<int16_t>& samples) {
    return Load(WriteCd("source" + std::to_string(files_.size()) + ".wav", samples));
  }

  testsupport::TempDir dir_;

 private:
  std::vector<SonabusHandle> files_;
};

}  // namespace sonabus_test

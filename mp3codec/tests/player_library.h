// Binding of the conversion, player and level exports of libmp3codec.so by name, and the
// virtual sound device the player tests listen to.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <testsupport/tempdir.h>
#include <testsupport/tools.h>
#include <testsupport/wav.h>

#include "mp3codec.h"

namespace player_test {

// The virtual device plays this many times faster than real time.
inline constexpr const char* kSpeedFactor = "10";

struct PlayerApi {
  decltype(&::Mp32WAVStart) Mp32WAVStart = nullptr;
  decltype(&::Mp32WAVStop) Mp32WAVStop = nullptr;
  decltype(&::Mp32WAVGetEncodeStatus) Mp32WAVGetEncodeStatus = nullptr;
  decltype(&::PlayInit) PlayInit = nullptr;
  decltype(&::PlayPause) PlayPause = nullptr;
  decltype(&::PlayRestart) PlayRestart = nullptr;
  decltype(&::SetPlayPosition) SetPlayPosition = nullptr;
  decltype(&::GetPlayPosition) GetPlayPosition = nullptr;
  decltype(&::GetPlayDuration) GetPlayDuration = nullptr;
  decltype(&::PlayDeInit) PlayDeInit = nullptr;
  decltype(&::GetMasterLevel) GetMasterLevel = nullptr;
  decltype(&::SetMasterLevel) SetMasterLevel = nullptr;
  decltype(&::GetPCMLevel) GetPCMLevel = nullptr;
  decltype(&::SetPCMLevel) SetPCMLevel = nullptr;
  decltype(&::GetBalance) GetBalance = nullptr;
  decltype(&::SetBalance) SetBalance = nullptr;
  decltype(&::GetEQUInfo) GetEQUInfo = nullptr;
  decltype(&::SetEQUInfo) SetEQUInfo = nullptr;
  std::string error;  // what could not be bound
};

// Where the virtual output records what the player plays, for the whole test process
// (the audio layer reads its settings once).
inline const std::filesystem::path& CapturePath() {
  static const testsupport::TempDir dir;
  static const std::filesystem::path path = dir / "played.wav";
  return path;
}

template <typename F>
void Bind(void* library, const char* name, F* function, std::string* error) {
  *function = reinterpret_cast<F>(dlsym(library, name));
  if (*function == nullptr) *error += std::string(" ") + name;
}

inline const PlayerApi& Api() {
  static const PlayerApi api = [] {
    PlayerApi a;
    // Must be in place before the library first touches the audio layer.
    setenv("VELMORA_AUDIO", "virtual", 1);
    setenv("VELMORA_AUDIO_SPEED", kSpeedFactor, 1);
    setenv("VELMORA_AUDIO_OUT", CapturePath().c_str(), 1);
    const char* path = getenv("VELMORA_MP3CODEC_LIB");
    void* library = path ? dlopen(path, RTLD_NOW) : nullptr;
    if (library == nullptr) {
      a.error = std::string("cannot load libmp3codec.so: ") + (path ? dlerror() : "VELMORA_MP3CODEC_LIB unset");
      return a;
    }
#define PLAYER_TEST_BIND(name) Bind(library, #name, &a.name, &a.error)
    PLAYER_TEST_BIND(Mp32WAVStart);
    PLAYER_TEST_BIND(Mp32WAVStop);
    PLAYER_TEST_BIND(Mp32WAVGetEncodeStatus);
    PLAYER_TEST_BIND(PlayInit);
    PLAYER_TEST_BIND(PlayPause);
    PLAYER_TEST_BIND(PlayRestart);
    PLAYER_TEST_BIND(SetPlayPosition);
    PLAYER_TEST_BIND(GetPlayPosition);
    PLAYER_TEST_BIND(GetPlayDuration);
    PLAYER_TEST_BIND(PlayDeInit);
    PLAYER_TEST_BIND(GetMasterLevel);
    PLAYER_TEST_BIND(SetMasterLevel);
    PLAYER_TEST_BIND(GetPCMLevel);
    PLAYER_TEST_BIND(SetPCMLevel);
    PLAYER_TEST_BIND(GetBalance);
    PLAYER_TEST_BIND(SetBalance);
    PLAYER_TEST_BIND(GetEQUInfo);
    PLAYER_TEST_BIND(SetEQUInfo);
#undef PLAYER_TEST_BIND
    return a;
  }();
  return api;
}

// Fixture base: binds the library and leaves no conversion or player behind.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Api().error.empty()) << "missing exports:" << Api().error;
  }
  void TearDown() override {
    Api().PlayDeInit();
    Api().Mp32WAVStop();
  }
  const PlayerApi& api() const { return Api(); }
  testsupport::TempDir dir_;
};

// Polls `done` every 5 ms (the library only offers polling) for up to `limit`.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Encodes samples to MP3 with lame; false when lame fails.
inline bool EncodeMp3(const std::filesystem::path& mp3, uint32_t rate, uint16_t channels,
                      const std::vector<int16_t>& samples, const std::string& bitrate = "192") {
  const std::filesystem::path wav = mp3.string() + ".source.wav";
  testsupport::WritePcm16Wav(wav, rate, channels, samples);
  const testsupport::ToolResult result =
      testsupport::RunTool({"lame", "--quiet", "-b", bitrate, wav.string(), mp3.string()});
  std::filesystem::remove(wav);
  return result.exitCode == 0;
}

// Plays a file from the start to its end on the virtual device and returns what was
// recorded; `prepare` runs after PlayInit (levels, equaliser, position).
template <typename Prepare>
std::vector<int16_t> PlayAndRecord(const std::filesystem::path& file, Prepare prepare,
                                   uint16_t* channels = nullptr) {
  std::filesystem::remove(CapturePath());
  EXPECT_EQ(Api().PlayInit(file.c_str()), 0) << file;
  prepare();
  EXPECT_EQ(Api().PlayRestart(), 0);
  EXPECT_TRUE(WaitFor([] { return Api().GetPlayPosition() == -1; })) << "playback never ended";
  Api().PlayDeInit();
  const std::optional<testsupport::WavFile> played = testsupport::ReadWav(CapturePath());
  if (!played) return {};
  if (channels) *channels = played->channels;
  return played->Samples16();
}

inline std::vector<int16_t> PlayAndRecord(const std::filesystem::path& file) {
  return PlayAndRecord(file, [] {});
}

}  // namespace player_test

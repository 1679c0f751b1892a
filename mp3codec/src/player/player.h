// The one-file player: a decoder, a play thread feeding the sound output, and the output
// levels and equaliser that act on them.
#pragma once

#include <velmora/audio.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "mp3codec.h"
#include "player/frame_source.h"
#include "player/sound_output.h"

namespace velmora::mp3codec {

class Player {
 public:
  static constexpr int32_t kAllOutputPorts = 3;

  // The process's one player. Never destroyed: it may hold a device stream, and the
  // audio layer's own state may already be gone when static destructors run.
  static Player& Instance();

  int32_t Init(const std::string& path);
  int32_t Restart();
  int32_t Pause();
  int32_t SetPosition(int32_t percent);
  int32_t Position() const;
  int32_t Duration() const { return playDuration_; }
  int32_t DeInit();

  // Output levels and equaliser (levels.cpp).
  int32_t SetMasterLevel(int32_t level);
  int32_t GetMasterLevel();
  int32_t SetPCMLevel(int32_t level);
  int32_t GetPCMLevel();
  int32_t SetBalance(int32_t balance);
  int32_t GetBalance();
  int32_t SetEQUInfo(const EqualizerBands* bands);
  int32_t GetEQUInfo(EqualizerBands* bands);

 private:
  Player() = default;
  void Run();
  void Release();
  void ApplyVolumeByBalance(uint32_t loudest, double balance);

  std::mutex apiMutex_;      // serialises the exported calls
  std::mutex decoderMutex_;  // the decoder is shared by the play thread, seeks and the equaliser
  std::unique_ptr<FrameSource> source_;
  std::unique_ptr<SoundOutput> output_;
  std::unique_ptr<audio::Mixer> mixer_;
  std::thread thread_;
  std::condition_variable wake_;  // a paused play thread waits here
  std::mutex wakeMutex_;

  std::atomic<int32_t> playPosition_{0};
  std::atomic<int32_t> playDuration_{0};
  std::atomic<int32_t> paused_{0};
  std::atomic<int32_t> stopRequested_{0};
  std::atomic<bool> threadRunning_{false};

  OutputControl control_{};  // guarded by apiMutex_
  std::optional<std::array<int8_t, sizeof(EqualizerBands)>> equalizer_;
};

}  // namespace velmora::mp3codec

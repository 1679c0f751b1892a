// The player's sound-card output: decoded frames are copied into a small ring of buffers
// queued on an audio device stream; a writer blocks while every buffer is queued.
#pragma once

#include <velmora/audio.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::mp3codec {

class SoundOutput {
 public:
  // Null when the default device cannot play the format.
  static std::unique_ptr<SoundOutput> Open(uint32_t sampleRate, uint16_t channels);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Queues the samples, waiting for free buffers; gives up when `stop` becomes nonzero
  // (Wake makes a waiting writer look again).
  void Write(const std::vector<int16_t>& samples, const std::atomic<int32_t>& stop);
  void Wake();
  // Waits until every queued buffer has sounded, or until `stop` becomes nonzero.
  void Drain(const std::atomic<int32_t>& stop);

  void Pause();
  void Restart();
  // Drops the queued sound.
  void Reset();
  void Mute();
  void Unmute();

  // The wave output volume, left and right 0..65535; not applied while muted.
  void SetVolume(uint32_t left, uint32_t right);
  void GetVolume(uint32_t* left, uint32_t* right) const;
  // Left/right balance as a fraction 0..1 (0.5 = centre).
  double balance() const { return balance_; }
  void set_balance(double balance) { balance_ = balance; }

 private:
  SoundOutput();
  void BufferDone(audio::Buffer* buffer);

  static constexpr size_t kBufferCount = 12;
  static constexpr size_t kBufferBytes = 4608;  // one stereo MPEG-1 layer III frame

  std::vector<std::vector<uint8_t>> storage_;
  std::vector<audio::Buffer> buffers_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<audio::Buffer*> free_;
  std::unique_ptr<audio::OutputStream> stream_;  // after the buffers: closed first
  double balance_ = 0.5;
  bool muted_ = false;
  uint32_t volumeLeft_ = audio::kMaxVolume;
  uint32_t volumeRight_ = audio::kMaxVolume;
};

}  // namespace velmora::mp3codec

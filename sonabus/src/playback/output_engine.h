// The output engine: plays the current chain through one audio output device, keeping a
// ring of 30 buffers of 4096 bytes queued and refilling each one, in order, when the
// device hands it back.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/sample_source.h"
#include "velmora/audio.h"

namespace velmora::sonabus {

class OutputEngine {
 public:
  static constexpr uint32_t kBufferCount = 30;
  static constexpr uint32_t kBufferBytes = 4096;
  // The end of playback is not known yet (no short read so far).
  static constexpr uint32_t kNoLastBuffer = kBufferCount;
  // Empty refills after the first one before a source that ran dry counts as played out.
  static constexpr int32_t kDrainRefills = 29;

  enum State : int32_t { kStopped = 0, kPaused = 1, kPlaying = 2 };
  enum PositionUnit : int32_t { kMilliseconds = 1, kFrames = 2, kBytes = 4 };
  using ErrorCallback = void (*)(int32_t);

  OutputEngine() = default;
  ~OutputEngine();
  OutputEngine(const OutputEngine&) = delete;
  OutputEngine& operator=(const OutputEngine&) = delete;

  // Opens `device` for CD format with `source` as the current chain; an engine that was
  // connected is disconnected first.
  bool Connect(SampleSource* source, int32_t device);
  void Disconnect();
  bool connected() const { return stream_ != nullptr; }

  // Rewinds the source, fills and queues the ring; false unless connected and stopped.
  bool Play();
  // Stops at once: the device drops what it holds and the position starts again at 0.
  void Stop();
  void Pause();
  void Resume();

  int32_t state() const { return state_.load(); }
  uint32_t Position(int32_t unit) const;
  int32_t levelLeft() const { return levelLeft_.load(std::memory_order_relaxed); }
  int32_t levelRight() const { return levelRight_.load(std::memory_order_relaxed); }
  void SetErrorCallback(ErrorCallback callback) { errorCallback_.store(callback); }

  SampleSource* source() const { return source_.load(); }
  // Makes `source` the current chain. Once this returns no refill reads the old one, so
  // the caller may destroy it.
  void SetSource(SampleSource* source);

 private:
  // The device handed buffer `buffer` back (device thread).
  void OnBufferDone(velmora::audio::Buffer* buffer);
  // Reads the next 4096 bytes of the current chain into buffer `index`; the refill lock
  // makes sure no two reads of the chain ever overlap.
  uint32_t Refill(uint32_t index);
  // One pull of 4096 bytes into a cleared buffer; the refill lock is held.
  static uint32_t ReadChain(SampleSource* source, uint8_t* buffer);
  void QueueOrReport(velmora::audio::Buffer* buffer);
  // Ends playback from the device thread: the device drops what it holds.
  void EndFromDevice();
  void MeasureSoundingBuffer();

  std::unique_ptr<velmora::audio::OutputStream> stream_;
  std::vector<uint8_t> memory_;  // the 30 buffers, one after the other
  std::array<velmora::audio::Buffer, kBufferCount> buffers_{};

  std::atomic<SampleSource*> source_{nullptr};
  std::atomic<int32_t> state_{kStopped};
  std::atomic<uint32_t> lastBuffer_{kNoLastBuffer};
  std::atomic<int32_t> drainCount_{0};  // 0 until the first empty refill
  std::atomic<int32_t> levelLeft_{0};
  std::atomic<int32_t> levelRight_{0};
  std::atomic<ErrorCallback> errorCallback_{nullptr};
  // Held while the chain is read (the refill's busy flag): a refill waits for one that
  // is running instead of entering the chain a second time.
  std::mutex refillLock_;
};

}  // namespace velmora::sonabus

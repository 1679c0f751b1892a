// The sound-card sink: a ring of N buffers of B bytes, four of them always queued on the
// device. Feeding threads fill the buffer just behind the oldest one in the device; the
// device's completion callback queues the buffer four places ahead, then zeroes and frees
// the one that finished, so a buffer no source filled in time plays as silence and the
// device never stops.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/node.h"
#include "core/pcm_convert.h"
#include "velmora/audio.h"

namespace velmora::fxrack {

class SoundCardSink : public ProcessingObject {
 public:
  static constexpr int32_t kMinBuffers = 6;
  static constexpr int32_t kMaxBuffers = 100;
  static constexpr int32_t kQueuedAhead = 4;

  SoundCardSink();
  ~SoundCardSink() override;

  // Opens the device (-1: the default device) for PCM of the given rate, channels and
  // bits, with `bufferCount` (raised to 6, limited to 100) buffers of `bufferBytes`
  // (rounded down to whole frames), and returns once the first buffer has sounded.
  // FXRACK_OK, FXRACK_OUT_OF_MEMORY, FXRACK_DEVICE_FAILED, or FXRACK_INVALID_ARGUMENT for a
  // buffer smaller than a frame.
  int32_t Init(int32_t device, int32_t bufferBytes, int32_t bufferCount, int32_t rate,
               int32_t channels, int32_t bits);
  void Pause();
  void Resume();
  // Pauses the device, silences every buffer, and lets it play on.
  void ClearBuffers();
  // Frames the device has played, in internal frames; 0 before Init.
  int32_t Position() const;

  int32_t Request() override;
  int32_t Process(int32_t frames, float* buffer) override;

  int32_t bufferCount() const;
  uint32_t bufferBytes() const;

 private:
  struct Slot {
    std::vector<uint8_t> bytes;
    velmora::audio::Buffer header;
    bool filled = false;
  };

  void OnBufferDone(velmora::audio::Buffer* buffer);
  void Close();  // with controlMutex_ held
  size_t Wrap(size_t index) const { return index % ring_.size(); }

  // The caller's operations (Init, Close, Pause, Resume, ClearBuffers), one at a time.
  // Never taken by the device callback, so they may wait for the device.
  mutable std::mutex controlMutex_;
  mutable std::mutex mutex_;  // the ring's indices, flags and contents
  std::condition_variable doneAdvanced_;
  std::unique_ptr<velmora::audio::OutputStream> stream_;
  std::vector<std::unique_ptr<Slot>> ring_;
  PcmFormat format_;
  uint32_t slotBytes_ = 0;
  int32_t framesPerSlot_ = 0;  // internal frames one buffer holds
  size_t fill_ = 0;            // the buffer Process writes next
  size_t done_ = 0;            // the oldest buffer in the device
  bool stopping_ = false;
  int32_t completionsWhileStopping_ = 0;
  std::atomic<bool> firstBufferDone_{false};
  std::vector<float> scratch_;
};

// A device position (frames at `rate`) in internal frames, truncated to 32 bits.
int32_t ToInternalPosition(uint64_t deviceFrames, uint32_t rate);

}  // namespace velmora::fxrack

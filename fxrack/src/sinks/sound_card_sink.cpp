/*
 * Plays internal float blocks on an output device through a ring of PCM buffers. Init opens the
 * stream, builds the ring, queues the first kQueuedAhead slots and waits until the device finishes
 * one. Each completion queues the slot kQueuedAhead places further on, silences the finished slot,
 * advances done_ and updates the output position. Request picks the slot to fill, waiting while
 * that slot is the one being played, and Process converts samples into it. mutex_ guards the state
 * shared with the device callback, and controlMutex_ serialises Init, destruction, Pause, Resume
 * and ClearBuffers.
 */
#include "sinks/sound_card_sink.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "core/feeding_thread.h"
#include "core/globals.h"
#include "core/result.h"
#include "core/sample_format.h"

namespace velmora::fxrack {
namespace {

using namespace std::chrono_literals;
namespace audio = velmora::audio;

// A device that never finishes its first buffer is as good as none.
constexpr auto kFirstBufferPatience = 10s;

}  // namespace

int32_t ToInternalPosition(uint64_t deviceFrames, uint32_t rate) {
  // The product is formed in 64 bits before dividing, then truncated to 32 bits. For example,
  // 22050 device frames at rate 22050 give kInternalRate. A rate of 0 gives 0.
  return rate ? static_cast<int32_t>(static_cast<uint32_t>(deviceFrames * kInternalRate / rate))
              : 0;
}

SoundCardSink::SoundCardSink() { SetOutputPosition(0); }

SoundCardSink::~SoundCardSink() {
  // controlMutex_ keeps destruction from overlapping Init, Pause, Resume or ClearBuffers.
  std::lock_guard control(controlMutex_);
  Close();
}

int32_t SoundCardSink::Init(int32_t device, int32_t bufferBytes, int32_t bufferCount,
                            int32_t rate, int32_t channels, int32_t bits) {
  std::lock_guard control(controlMutex_);
  // Any open stream is closed first, so a failed Init leaves the sink closed.
  Close();
  if (rate <= 0 || channels < 1 || channels > 2 || (bits != 8 && bits != 16))
    return FXRACK_DEVICE_FAILED;
  const PcmFormat format{static_cast<uint32_t>(rate), static_cast<uint16_t>(channels),
                         static_cast<uint16_t>(bits)};
  if (bufferBytes < static_cast<int32_t>(format.BlockAlign())) return FXRACK_INVALID_ARGUMENT;
  // Rounded down to whole frames: with 16-bit stereo, whose BlockAlign is 4, a request of 1001
  // bytes gives 1000.
  const uint32_t slotBytes =
      static_cast<uint32_t>(bufferBytes) / format.BlockAlign() * format.BlockAlign();
  const int32_t slots = std::clamp(bufferCount, kMinBuffers, kMaxBuffers);

  audio::Result openResult = audio::Result::Ok;
  auto stream = audio::OutputStream::Open(
      device < 0 ? audio::kDefaultDevice : device,
      audio::PcmFormat{format.rate, format.channels, format.bits},
      [this](audio::Buffer* b) { OnBufferDone(b); }, &openResult);
  if (!stream) return FXRACK_DEVICE_FAILED;

  std::vector<std::unique_ptr<Slot>> ring;
  try {
    ring.reserve(static_cast<size_t>(slots));
    for (int32_t i = 0; i < slots; ++i) {
      auto slot = std::make_unique<Slot>();
      // Slots start as silence: 0x80 is the midpoint for unsigned 8-bit PCM, and 0 for 16-bit.
      slot->bytes.assign(slotBytes, format.bits == 8 ? 0x80 : 0);
      slot->header.data = slot->bytes.data();
      slot->header.bytes = slotBytes;
      // The slot index travels in `user`, so OnBufferDone can find the slot that finished.
      slot->header.user = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
      ring.push_back(std::move(slot));
    }
    scratch_.reserve(FloatsFor(static_cast<int64_t>(slotBytes / format.BlockAlign())));
  } catch (const std::bad_alloc&) {
    return FXRACK_OUT_OF_MEMORY;  // the stream closes as it goes out of scope
  }

  // Written under the lock (the callback reads them); queued after it is released.
  Slot* firstSlots[kQueuedAhead] = {};
  audio::OutputStream* opened = nullptr;
  {
    std::lock_guard lock(mutex_);
    format_ = format;
    slotBytes_ = slotBytes;
    framesPerSlot_ =
        static_cast<int32_t>(InternalFramesFor(slotBytes / format.BlockAlign(), format.rate));
    for (size_t i = 0; i < kQueuedAhead; ++i) firstSlots[i] = ring[i].get();
    ring_ = std::move(ring);
    fill_ = 0;
    done_ = 0;
    stopping_ = false;
    completionsWhileStopping_ = 0;
    stream_ = std::move(stream);
    opened = stream_.get();
    firstBufferDone_.store(false, std::memory_order_release);
  }
  // Queued after mutex_ is released, because OnBufferDone locks mutex_ itself.
  for (size_t i = 0; i < kQueuedAhead; ++i) opened->Queue(&firstSlots[i]->header);

  // Sources take their start position from the sink's first completed buffer.
  const auto deadline = std::chrono::steady_clock::now() + kFirstBufferPatience;
  // The wait polls every millisecond. On timeout, Close is called directly because controlMutex_
  // is already held.
  while (!firstBufferDone_.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > deadline) {
      Close();
      return FXRACK_DEVICE_FAILED;
    }
    std::this_thread::sleep_for(1ms);
  }
  return FXRACK_OK;
}

void SoundCardSink::Close() {
  audio::OutputStream* device = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!stream_) return;
    // While stopping_ is set, completions are only counted, and any Request waiting on
    // doneAdvanced_ wakes up and returns 0.
    stopping_ = true;
    device = stream_.get();
    doneAdvanced_.notify_all();
  }
  // Every queued buffer comes back (counted, not requeued) before Reset returns, so the
  // ring can go with the stream.
  device->Reset();
  std::unique_ptr<audio::OutputStream> closing;
  {
    std::lock_guard lock(mutex_);
    closing = std::move(stream_);
  }
  // The stream is destroyed outside mutex_, and the ring is freed only after it, so no callback
  // can reach a freed slot.
  closing.reset();
  std::lock_guard lock(mutex_);
  ring_.clear();
  // With the ring empty, Request and Process return 0 until the next Init.
  stopping_ = false;
}

void SoundCardSink::OnBufferDone(audio::Buffer* buffer) {
  std::lock_guard lock(mutex_);
  if (stopping_) {
    ++completionsWhileStopping_;
    return;
  }
  const size_t index = static_cast<size_t>(reinterpret_cast<uintptr_t>(buffer->user));
  SetOutputPosition(ToInternalPosition(stream_->PositionFrames(), format_.rate));
  // Keeps kQueuedAhead slots queued. The slot is queued whether or not it was filled, so an
  // unfilled slot plays as silence.
  stream_->Queue(&ring_[Wrap(index + kQueuedAhead)]->header);
  Slot& finished = *ring_[index];
  // The finished slot is silenced so that, if it comes round again unfilled, it plays silence
  // instead of old audio.
  std::fill(finished.bytes.begin(), finished.bytes.end(), format_.bits == 8 ? 0x80 : 0);
  finished.filled = false;
  // done_ becomes the slot after the one that finished.
  done_ = Wrap(index + 1);
  firstBufferDone_.store(true, std::memory_order_release);
  doneAdvanced_.notify_all();
}

int32_t SoundCardSink::Request() {
  std::unique_lock lock(mutex_);
  if (ring_.empty() || stopping_) return 0;
  const bool anyFilled =
      std::any_of(ring_.begin(), ring_.end(), [](const auto& s) { return s->filled; });
  // When nothing is filled, at start or after ClearBuffers, filling begins at the slot just before
  // done_, which is the last in play order.
  if (!anyFilled) {
    fill_ = Wrap(done_ + ring_.size() - 1);  // the last buffer in the ring's order
  } else if (ring_[fill_]->filled) {
    fill_ = Wrap(fill_ + 1);
    // The next free buffer is the one the device is still playing: wait for it.
    if (!WaitUnlessStopped(lock, doneAdvanced_,
                           [&] { return fill_ != done_ || stopping_ || ring_.empty(); }))
      return 0;
    if (stopping_ || ring_.empty()) return 0;
  }
  return framesPerSlot_;
}

int32_t SoundCardSink::Process(int32_t frames, float* buffer) {
  if (frames <= 0 || !buffer) return 0;
  std::lock_guard lock(mutex_);
  if (ring_.empty() || stopping_) return 0;
  Slot& slot = *ring_[fill_];
  // Marked filled first, so the next Request moves on to the following slot.
  slot.filled = true;
  // Held under the lock, so the callback cannot queue this buffer while it is written.
  const size_t usable = std::min<size_t>(static_cast<size_t>(frames),
                                         static_cast<size_t>(framesPerSlot_));
  // At most framesPerSlot_ frames are converted, while the return value still reports all frames
  // as taken.
  InternalToPcm(buffer, usable, format_, slot.bytes.data(), scratch_);
  return frames;
}

void SoundCardSink::Pause() {
  std::lock_guard control(controlMutex_);
  if (stream_) stream_->Pause();
}

void SoundCardSink::Resume() {
  std::lock_guard control(controlMutex_);
  if (stream_) stream_->Restart();
}

void SoundCardSink::ClearBuffers() {
  std::lock_guard control(controlMutex_);
  if (!stream_) return;
  // Once Pause returns the device reads no queued buffer until Restart.
  stream_->Pause();
  {
    std::lock_guard lock(mutex_);
    for (auto& slot : ring_) {
      std::fill(slot->bytes.begin(), slot->bytes.end(), format_.bits == 8 ? 0x80 : 0);
      slot->filled = false;
    }
  }
  stream_->Restart();
}

int32_t SoundCardSink::Position() const {
  std::lock_guard lock(mutex_);
  if (!stream_) return 0;
  // Reads the device position now, rather than the value stored at the last completion.
  return ToInternalPosition(stream_->PositionFrames(), format_.rate);
}

int32_t SoundCardSink::bufferCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(ring_.size());
}

uint32_t SoundCardSink::bufferBytes() const {
  std::lock_guard lock(mutex_);
  return slotBytes_;
}

}  // namespace velmora::fxrack

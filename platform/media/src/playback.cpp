/*
 * Plays a decoder's PCM through an output stream from a pool of eight buffers. A feeding thread
 * takes a free buffer, fills it from the decoder and queues it, and the device's completion
 * callback puts it back on the free list. One mutex guards the free list, the in-flight count and
 * the stop flag, and one condition variable wakes the feeder on any change. The position is the
 * start frame plus what the stream reports as played.
 */
#include "playback.h"

#include <algorithm>

namespace velmora::media::detail {
namespace {

constexpr size_t kBufferCount = 8;
constexpr uint32_t kBufferMs = 50;
constexpr uint32_t kMinBufferFrames = 256;

}  // namespace

Playback::Playback(std::unique_ptr<FileDecoder> decoder, int64_t startFrame)
    : decoder_(std::move(decoder)), startFrame_(startFrame) {}

Playback::~Playback() { Stop(); }

Result Playback::Start() {
  const audio::PcmFormat& format = decoder_->Format();
  // Each buffer holds about 50 ms and at least 256 frames: 44100 Hz gives 2205 frames, while 4000
  // Hz would give 200 and is raised to 256.
  const uint32_t frames = std::max(format.sampleRate * kBufferMs / 1000, kMinBufferFrames);
  memory_.assign(kBufferCount, std::vector<uint8_t>(size_t{frames} * format.BytesPerFrame()));
  buffers_.resize(kBufferCount);
  for (size_t i = 0; i < kBufferCount; ++i) {
    buffers_[i].data = memory_[i].data();
    buffers_[i].bytes = static_cast<uint32_t>(memory_[i].size());
    // buffers_ entries point into memory_, and free_ points into buffers_.
    free_.push_back(&buffers_[i]);
  }
  audio::Result result = audio::Result::Ok;
  stream_ = audio::OutputStream::Open(
      audio::kDefaultDevice, format, [this](audio::Buffer* buffer) { BufferDone(buffer); },
      &result);
  if (!stream_) return Result::DeviceError;
  thread_ = std::thread([this] { Feed(); });
  return Result::Ok;
}

int64_t Playback::Stop() {
  // With no running thread (never started, or the start failed) there is nothing to halt.
  if (!thread_.joinable()) return PositionFrames();
  // Captured before the stream is paused and reset.
  const int64_t heard = PositionFrames();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Paused first, so that a buffer the thread queues in the meantime never sounds.
  stream_->Pause();
  stream_->Reset();
  thread_.join();
  // If the end was reached before the stop, the end frame is returned.
  return Finished() ? endFrame_.load() : heard;
}

int64_t Playback::PositionFrames() const {
  if (Finished()) return endFrame_.load();
  if (!stream_) return startFrame_;
  return startFrame_ + static_cast<int64_t>(stream_->PositionFrames());
}

void Playback::BufferDone(audio::Buffer* buffer) {
  {
    std::lock_guard lock(mutex_);
    // Runs from the device callback. Each notify wakes either Feed waiting for a free buffer or
    // the end-of-file wait for the in-flight count to reach zero.
    --inFlight_;
    free_.push_back(buffer);
  }
  changed_.notify_all();
}

void Playback::Feed() {
  const uint32_t frameBytes = decoder_->Format().BytesPerFrame();
  for (;;) {
    audio::Buffer* buffer = nullptr;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !free_.empty(); });
      if (stopping_) return;
      buffer = free_.back();
      free_.pop_back();
    }
    // The capacity in frames comes from the common buffer size, for example 8820 bytes / 4 = 2205.
    const size_t capacity = memory_.front().size() / frameBytes;
    // The decoder is read without the lock held, since only this thread reads from it after Start.
    const size_t frames = decoder_->Read(buffer->data, capacity);
    std::unique_lock lock(mutex_);
    // Checked again after the unlocked read, so that no buffer is queued once Stop has set the
    // flag.
    if (stopping_) return;
    if (frames == 0) {
      free_.push_back(buffer);
      break;
    }
    buffer->bytes = static_cast<uint32_t>(frames * frameBytes);
    ++inFlight_;
    // BufferDone takes this same mutex, so Queue is called without holding it.
    lock.unlock();
    if (stream_->Queue(buffer) != audio::Result::Ok) {
      lock.lock();
      --inFlight_;
      free_.push_back(buffer);
      break;  // the device failed: the sound ends here
    }
    queuedFrames_ += static_cast<int64_t>(frames);
  }
  // The end of the file: done once the last buffer has sounded.
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || inFlight_ == 0; });
  if (stopping_) return;
  // A start of 44100 with 44100 frames queued gives an end frame of 88200. A start at the very end
  // queues nothing and finishes at once on the start frame.
  endFrame_.store(startFrame_ + queuedFrames_);
  finished_.store(true);
}

}  // namespace velmora::media::detail

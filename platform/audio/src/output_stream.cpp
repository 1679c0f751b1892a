// The output stream: a thread that moves queued buffers into the device and hands
// each one back once its last frame has sounded.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "streams.h"

namespace velmora::audio::detail {
namespace {

// The stream whose thread is running on this thread, so that calls made from inside
// a callback can tell that they must not wait for that same thread.
thread_local const void* tlsStreamOnThisThread = nullptr;

struct Played {
  Buffer* buffer;
  uint64_t endFrame;  // the buffer is done once the position reaches this
};

// Everything the thread touches lives here, shared with the thread itself, so that a
// stream closed from inside its own callback can finish on its thread after the handle
// is gone.
class OutputCore {
 public:
  OutputCore(std::unique_ptr<PlaybackDevice> device, const PcmFormat& format,
             OutputStream::DoneCallback done, std::shared_ptr<std::atomic<uint32_t>> volume)
      : device_(std::move(device)),
        format_(format),
        done_(std::move(done)),
        volume_(std::move(volume)) {}

  const PcmFormat& Format() const { return format_; }

  Result Queue(Buffer* buffer) {
    if (buffer == nullptr || (buffer->data == nullptr && buffer->bytes > 0)) {
      return Result::BadFormat;
    }
    std::lock_guard lock(mutex_);
    if (closing_) return Result::NotOpen;
    if (failed_) return Result::DeviceError;
    if (resetting_ && tlsStreamOnThisThread == this) {
      queuedDuringReset_.push_back(buffer);  // the reset hands it back too
    } else {
      queued_.push_back(buffer);
    }
    wake_.notify_all();
    return Result::Ok;
  }

  // Returns once the device holds (at most about one period later), so that the
  // position read afterwards stays put; inside the callback it cannot wait for that.
  void Pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    wake_.notify_all();
    if (tlsStreamOnThisThread == this) return;
    done_cv_.wait(lock, [&] { return devicePaused_ || !paused_ || finished_ || closing_; });
  }
  void Restart() {
    std::lock_guard lock(mutex_);
    paused_ = false;
    wake_.notify_all();
  }
  bool Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
  }

  void Reset() {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = ++resetsAsked_;
    wake_.notify_all();
    // Inside the callback the thread cannot hand buffers back until the callback
    // returns; it does so right after.
    if (tlsStreamOnThisThread == this) return;
    done_cv_.wait(lock, [&] { return resetsDone_ >= ticket || finished_; });
  }

  uint64_t PositionFrames() const { return position_.load(std::memory_order_relaxed); }

  void SetVolume(uint32_t left, uint32_t right) {
    left = std::min(left, kMaxVolume);
    right = std::min(right, kMaxVolume);
    volume_->store(left | (right << 16), std::memory_order_relaxed);
  }
  void GetVolume(uint32_t* left, uint32_t* right) const {
    const uint32_t v = volume_->load(std::memory_order_relaxed);
    if (left) *left = v & 0xFFFF;
    if (right) *right = v >> 16;
  }

  void Start(const std::shared_ptr<OutputCore>& self) {
    thread_ = std::thread([self] { self->Run(); });
  }

  // Closes the stream: every buffer comes back, then the thread ends.
  void Close() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      wake_.notify_all();
    }
    if (tlsStreamOnThisThread == this) {
      thread_.detach();  // the thread finishes after the running callback returns
    } else if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  void Run() {
    tlsStreamOnThisThread = this;
    std::unique_lock lock(mutex_);
    for (;;) {
      if (resetsAsked_ > resetsDone_ || closing_) {
        HandBackAll(lock);
        if (closing_) break;
        continue;
      }
      if (paused_ != devicePaused_) {
        const bool pause = paused_;
        lock.unlock();
        device_->SetPaused(pause);
        lock.lock();
        devicePaused_ = pause;
        UpdatePosition();
        done_cv_.notify_all();
        continue;
      }
      if (HandBackPlayed(lock)) continue;
      if (!paused_ && !queued_.empty() && !failed_) {
        WriteSome(lock);
        continue;
      }
      if (!played_.empty() && !paused_) {
        wake_.wait_for(lock, device_->PollInterval());
      } else {
        wake_.wait(lock);
      }
    }
    finished_ = true;
    done_cv_.notify_all();
    tlsStreamOnThisThread = nullptr;
  }

  uint64_t UpdatePosition() {
    const uint64_t pending = std::min(device_->Pending(), written_);
    const uint64_t position = written_ - pending;
    position_.store(position, std::memory_order_relaxed);
    return position;
  }

  // Hands back the buffers that have sounded completely; true when it handed any.
  bool HandBackPlayed(std::unique_lock<std::mutex>& lock) {
    if (played_.empty()) return false;
    const uint64_t position = UpdatePosition();
    if (played_.front().endFrame > position) return false;
    Buffer* buffer = played_.front().buffer;
    played_.pop_front();
    Deliver(lock, buffer);
    return true;
  }

  void WriteSome(std::unique_lock<std::mutex>& lock) {
    Buffer* buffer = queued_.front();
    const uint32_t frameBytes = format_.BytesPerFrame();
    const uint32_t totalFrames = buffer->bytes / frameBytes;
    const uint32_t frames =
        std::min(totalFrames - frontFrames_, device_->PeriodFrames());
    if (frames > 0) {
      const uint8_t* source = buffer->data + uint64_t{frontFrames_} * frameBytes;
      uint32_t left = 0, right = 0;
      GetVolume(&left, &right);
      lock.unlock();
      if (left != kMaxVolume || right != kMaxVolume) {
        scratch_.assign(source, source + uint64_t{frames} * frameBytes);
        ApplyVolume(scratch_.data(), frames, format_, left, right);
        source = scratch_.data();
      }
      const long taken = device_->Write(source, frames);
      lock.lock();
      if (taken < 0) {
        // A device that fails mid-stream stops playing; what is queued comes back.
        failed_ = true;
        ++resetsAsked_;
        return;
      }
      frontFrames_ += static_cast<uint32_t>(taken);
      written_ += static_cast<uint64_t>(taken);
      UpdatePosition();
    }
    if (frontFrames_ >= totalFrames && !queued_.empty() && queued_.front() == buffer) {
      queued_.pop_front();
      frontFrames_ = 0;
      played_.push_back({buffer, written_});
    }
  }

  // Hands back every buffer queued before the reset, played or not, in queue order,
  // and the buffers the callback queues meanwhile; the position starts again at 0.
  // Buffers other threads queue meanwhile stay queued and play after the reset.
  void HandBackAll(std::unique_lock<std::mutex>& lock) {
    const uint64_t ticket = resetsAsked_;
    std::deque<Buffer*> back;
    for (const Played& p : played_) back.push_back(p.buffer);
    back.insert(back.end(), queued_.begin(), queued_.end());
    played_.clear();
    queued_.clear();
    written_ = 0;
    frontFrames_ = 0;
    position_.store(0, std::memory_order_relaxed);
    resetting_ = true;
    lock.unlock();
    device_->Drop();
    lock.lock();
    devicePaused_ = false;  // a dropped device is ready again, not paused
    while (!back.empty() || !queuedDuringReset_.empty()) {
      std::deque<Buffer*>& from = back.empty() ? queuedDuringReset_ : back;
      Buffer* buffer = from.front();
      from.pop_front();
      Deliver(lock, buffer);
    }
    resetting_ = false;
    resetsDone_ = std::max(resetsDone_, ticket);
    done_cv_.notify_all();
  }

  void Deliver(std::unique_lock<std::mutex>& lock, Buffer* buffer) {
    lock.unlock();
    if (done_) done_(buffer);
    lock.lock();
  }

  const std::unique_ptr<PlaybackDevice> device_;
  const PcmFormat format_;
  const OutputStream::DoneCallback done_;
  const std::shared_ptr<std::atomic<uint32_t>> volume_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the thread waits here for work
  std::condition_variable done_cv_;  // callers of Reset wait here
  std::deque<Buffer*> queued_;       // not yet written completely; front partly written
  std::deque<Played> played_;        // written, waiting to sound
  std::deque<Buffer*> queuedDuringReset_;  // by the callback while a reset hands back
  uint32_t frontFrames_ = 0;         // frames of queued_.front() already written
  uint64_t written_ = 0;             // frames written since open or reset
  uint64_t resetsAsked_ = 0;
  uint64_t resetsDone_ = 0;
  bool paused_ = false;
  bool devicePaused_ = false;
  bool closing_ = false;
  bool finished_ = false;
  bool failed_ = false;
  bool resetting_ = false;
  std::vector<uint8_t> scratch_;  // thread only

  std::atomic<uint64_t> position_{0};
  std::thread thread_;
};

class OutputStreamHandle final : public OutputStream {
 public:
  explicit OutputStreamHandle(std::shared_ptr<OutputCore> core) : core_(std::move(core)) {}
  ~OutputStreamHandle() override { core_->Close(); }

  const PcmFormat& Format() const override { return core_->Format(); }
  Result Queue(Buffer* buffer) override { return core_->Queue(buffer); }
  void Pause() override { core_->Pause(); }
  void Restart() override { core_->Restart(); }
  bool Paused() const override { return core_->Paused(); }
  void Reset() override { core_->Reset(); }
  uint64_t PositionFrames() const override { return core_->PositionFrames(); }
  void SetVolume(uint32_t left, uint32_t right) override { core_->SetVolume(left, right); }
  void GetVolume(uint32_t* left, uint32_t* right) const override {
    core_->GetVolume(left, right);
  }

 private:
  std::shared_ptr<OutputCore> core_;
};

}  // namespace

std::unique_ptr<OutputStream> MakeOutputStream(std::unique_ptr<PlaybackDevice> device,
                                               const PcmFormat& format,
                                               OutputStream::DoneCallback done,
                                               const std::string& deviceKey) {
  auto core = std::make_shared<OutputCore>(std::move(device), format, std::move(done),
                                           DeviceVolume(deviceKey));
  core->Start(core);
  return std::make_unique<OutputStreamHandle>(std::move(core));
}

std::shared_ptr<std::atomic<uint32_t>> DeviceVolume(const std::string& deviceKey) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<std::atomic<uint32_t>>> volumes;
  std::lock_guard lock(mutex);
  auto& volume = volumes[deviceKey];
  if (!volume) volume = std::make_shared<std::atomic<uint32_t>>(kMaxVolume | (kMaxVolume << 16));
  return volume;
}

bool FormatSupported(const PcmFormat& format) {
  return (format.channels == 1 || format.channels == 2) &&
         (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
         format.sampleRate >= 1000 && format.sampleRate <= 384000;
}

void ApplyVolume(uint8_t* data, uint32_t frames, const PcmFormat& format, uint32_t left,
                 uint32_t right) {
  const uint32_t gains[2] = {left, format.channels == 2 ? right : left};
  const uint32_t samples = frames * format.channels;
  for (uint32_t i = 0; i < samples; ++i) {
    const int64_t gain = gains[i % format.channels];
    if (format.bitsPerSample == 8) {
      const int64_t s = static_cast<int64_t>(data[i]) - 128;
      data[i] = static_cast<uint8_t>(s * gain / kMaxVolume + 128);
    } else {
      const int64_t s = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
      const auto scaled = static_cast<uint16_t>(static_cast<int16_t>(s * gain / kMaxVolume));
      data[2 * i] = static_cast<uint8_t>(scaled & 0xFF);
      data[2 * i + 1] = static_cast<uint8_t>(scaled >> 8);
    }
  }
}

}  // namespace velmora::audio::detail

// The output stream: its thread moves queued buffers into the device and hands each one
// back once its last frame has sounded.
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "buffer_queue.h"
#include "streams.h"

namespace velmora::audio::detail {
namespace {

struct Played {
  Buffer* buffer;
  uint64_t endFrame;  // the buffer is done once the position reaches this
};

// Everything the thread touches lives here, shared with the thread itself, so that a
// stream closed from inside its own callback can finish on its thread after the handle
// is gone.
class OutputCore final : public BufferQueue {
 public:
  OutputCore(std::unique_ptr<PlaybackDevice> device, const PcmFormat& format,
             OutputStream::DoneCallback done, std::shared_ptr<std::atomic<uint32_t>> volume)
      : BufferQueue(std::move(done)),
        device_(std::move(device)),
        format_(format),
        volume_(std::move(volume)) {}

  const PcmFormat& Format() const { return format_; }

  // Returns once the device holds (at most about one period later), so that the
  // position read afterwards stays put; inside the callback it cannot wait for that.
  void Pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    wake_.notify_all();
    if (OnOwnThread()) return;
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

 private:
  bool Work(std::unique_lock<std::mutex>& lock) override {
    if (paused_ != devicePaused_) {
      const bool pause = paused_;
      lock.unlock();
      device_->SetPaused(pause);
      lock.lock();
      devicePaused_ = pause;
      UpdatePosition();
      done_cv_.notify_all();
      return true;
    }
    if (HandBackPlayed(lock)) return true;
    if (!paused_ && !queued_.empty() && !failed_) {
      WriteSome(lock);
      return true;
    }
    return false;
  }

  // While sounding buffers wait to be handed back, the position is polled.
  void WaitForWork(std::unique_lock<std::mutex>& lock) override {
    if (!played_.empty() && !paused_) {
      wake_.wait_for(lock, device_->PollInterval());
    } else {
      wake_.wait(lock);
    }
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
        Fail();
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

  // Every buffer queued before the reset comes back, played or not, in queue order; the
  // position starts again at 0.
  std::deque<Buffer*> TakeForHandBack() override {
    std::deque<Buffer*> back;
    for (const Played& p : played_) back.push_back(p.buffer);
    back.insert(back.end(), queued_.begin(), queued_.end());
    played_.clear();
    queued_.clear();
    written_ = 0;
    frontFrames_ = 0;
    position_.store(0, std::memory_order_relaxed);
    return back;
  }

  void PrepareDeviceForHandBack(std::unique_lock<std::mutex>& lock) override {
    lock.unlock();
    device_->Drop();
    lock.lock();
    devicePaused_ = false;  // a dropped device is ready again, not paused
  }

  const std::unique_ptr<PlaybackDevice> device_;
  const PcmFormat format_;
  const std::shared_ptr<std::atomic<uint32_t>> volume_;

  // queued_ holds the buffers not yet written completely; its front is partly written.
  std::deque<Played> played_;  // written, waiting to sound
  uint32_t frontFrames_ = 0;   // frames of queued_.front() already written
  uint64_t written_ = 0;       // frames written since open or reset
  bool paused_ = false;
  bool devicePaused_ = false;
  std::vector<uint8_t> scratch_;  // thread only

  std::atomic<uint64_t> position_{0};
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
  BufferQueue::StartThread(core);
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

// The input stream: its thread fills queued buffers from the device in order and hands
// each one back when it is full, or with what it holds when the stream is reset.
#include <algorithm>
#include <deque>
#include <mutex>

#include "buffer_queue.h"
#include "streams.h"

namespace velmora::audio::detail {
namespace {

class InputCore final : public BufferQueue {
 public:
  InputCore(std::unique_ptr<CaptureDevice> device, const PcmFormat& format,
            InputStream::FilledCallback filled)
      : BufferQueue(std::move(filled)), device_(std::move(device)), format_(format) {}

  const PcmFormat& Format() const { return format_; }

  Result Start() {
    std::lock_guard lock(mutex_);
    if (closing_) return Result::NotOpen;
    if (failed_) return Result::DeviceError;
    if (started_) return Result::Ok;
    // The thread reads from the device only while started_ is set, so the device is
    // idle here.
    const Result result = device_->Start();
    if (result == Result::Ok) {
      started_ = true;
      wake_.notify_all();
    }
    return result;
  }

 private:
  // A buffer handed back by a reset before it was filled comes back empty.
  void Accepted(Buffer* buffer) override { buffer->recorded = 0; }

  bool Work(std::unique_lock<std::mutex>& lock) override {
    if (!started_ || queued_.empty()) return false;
    ReadSome(lock);
    return true;
  }

  void ReadSome(std::unique_lock<std::mutex>& lock) {
    Buffer* buffer = queued_.front();
    const uint32_t frameBytes = format_.BytesPerFrame();
    const uint32_t room = (buffer->bytes - filledBytes_) / frameBytes;
    if (room > 0) {
      uint8_t* target = buffer->data + filledBytes_;
      const uint32_t frames = std::min(room, device_->PeriodFrames());
      lock.unlock();
      const long got = device_->Read(target, frames);
      if (got > 0) NoteRecordedPeak(target, static_cast<uint32_t>(got), format_);
      lock.lock();
      if (got < 0) {
        Fail();
        return;
      }
      filledBytes_ += static_cast<uint32_t>(got) * frameBytes;
      if ((buffer->bytes - filledBytes_) / frameBytes > 0) return;
    }
    queued_.pop_front();
    buffer->recorded = filledBytes_;
    filledBytes_ = 0;
    Deliver(lock, buffer);
  }

  // Stops the device; the buffer being filled comes back with what it holds, the
  // others empty.
  std::deque<Buffer*> TakeForHandBack() override {
    if (started_) {
      device_->Stop();
      started_ = false;
    }
    std::deque<Buffer*> back;
    back.swap(queued_);
    if (!back.empty()) back.front()->recorded = filledBytes_;
    for (size_t i = 1; i < back.size(); ++i) back[i]->recorded = 0;
    filledBytes_ = 0;
    return back;
  }

  const std::unique_ptr<CaptureDevice> device_;
  const PcmFormat format_;
  uint32_t filledBytes_ = 0;  // bytes of queued_.front() filled so far
  bool started_ = false;
};

class InputStreamHandle final : public InputStream {
 public:
  explicit InputStreamHandle(std::shared_ptr<InputCore> core) : core_(std::move(core)) {}
  ~InputStreamHandle() override { core_->Close(); }

  const PcmFormat& Format() const override { return core_->Format(); }
  Result Queue(Buffer* buffer) override { return core_->Queue(buffer); }
  Result Start() override { return core_->Start(); }
  void Reset() override { core_->Reset(); }

 private:
  std::shared_ptr<InputCore> core_;
};

}  // namespace

std::unique_ptr<InputStream> MakeInputStream(std::unique_ptr<CaptureDevice> device,
                                             const PcmFormat& format,
                                             InputStream::FilledCallback filled) {
  auto core = std::make_shared<InputCore>(std::move(device), format, std::move(filled));
  BufferQueue::StartThread(core);
  return std::make_unique<InputStreamHandle>(std::move(core));
}

}  // namespace velmora::audio::detail

// The input stream: a thread that fills queued buffers from the device in order and
// hands each one back when it is full, or with what it holds when the stream is reset.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "streams.h"

namespace velmora::audio::detail {
namespace {

thread_local const void* tlsStreamOnThisThread = nullptr;

class InputCore {
 public:
  InputCore(std::unique_ptr<CaptureDevice> device, const PcmFormat& format,
            InputStream::FilledCallback filled)
      : device_(std::move(device)), format_(format), filled_(std::move(filled)) {}

  const PcmFormat& Format() const { return format_; }

  Result Queue(Buffer* buffer) {
    if (buffer == nullptr || (buffer->data == nullptr && buffer->bytes > 0)) {
      return Result::BadFormat;
    }
    std::lock_guard lock(mutex_);
    if (closing_) return Result::NotOpen;
    if (failed_) return Result::DeviceError;
    buffer->recorded = 0;
    if (resetting_ && tlsStreamOnThisThread == this) {
      queuedDuringReset_.push_back(buffer);  // the reset hands it back too, empty
    } else {
      queued_.push_back(buffer);
    }
    wake_.notify_all();
    return Result::Ok;
  }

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

  void Reset() {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = ++resetsAsked_;
    wake_.notify_all();
    if (tlsStreamOnThisThread == this) return;  // handed back once the callback returns
    done_cv_.wait(lock, [&] { return resetsDone_ >= ticket || finished_; });
  }

  void Start(const std::shared_ptr<InputCore>& self) {
    thread_ = std::thread([self] { self->Run(); });
  }

  void Close() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      wake_.notify_all();
    }
    if (tlsStreamOnThisThread == this) {
      thread_.detach();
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
      if (started_ && !queued_.empty()) {
        ReadSome(lock);
        continue;
      }
      wake_.wait(lock);
    }
    finished_ = true;
    done_cv_.notify_all();
    tlsStreamOnThisThread = nullptr;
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
        failed_ = true;
        ++resetsAsked_;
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

  // Stops the device and hands back every buffer queued before the reset: the one
  // being filled with what it holds, the others empty; then, empty, the buffers the
  // callback queues meanwhile. Buffers other threads queue meanwhile wait for a Start.
  void HandBackAll(std::unique_lock<std::mutex>& lock) {
    const uint64_t ticket = resetsAsked_;
    if (started_) {
      device_->Stop();
      started_ = false;
    }
    std::deque<Buffer*> back;
    back.swap(queued_);
    if (!back.empty()) back.front()->recorded = filledBytes_;
    for (size_t i = 1; i < back.size(); ++i) back[i]->recorded = 0;
    filledBytes_ = 0;
    resetting_ = true;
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
    if (filled_) filled_(buffer);
    lock.lock();
  }

  const std::unique_ptr<CaptureDevice> device_;
  const PcmFormat format_;
  const InputStream::FilledCallback filled_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_cv_;
  std::deque<Buffer*> queued_;  // front is being filled
  std::deque<Buffer*> queuedDuringReset_;  // by the callback while a reset hands back
  uint32_t filledBytes_ = 0;    // bytes of queued_.front() filled so far
  uint64_t resetsAsked_ = 0;
  uint64_t resetsDone_ = 0;
  bool started_ = false;
  bool closing_ = false;
  bool finished_ = false;
  bool failed_ = false;
  bool resetting_ = false;
  std::thread thread_;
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
  core->Start(core);
  return std::make_unique<InputStreamHandle>(std::move(core));
}

}  // namespace velmora::audio::detail

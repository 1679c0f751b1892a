#include "buffer_queue.h"

#include <algorithm>

namespace velmora::audio::detail {
namespace {

// The stream whose thread is running on this thread, so that calls made from inside
// a callback can tell that they must not wait for that same thread.
thread_local const BufferQueue* tlsStreamOnThisThread = nullptr;

}  // namespace

bool BufferQueue::OnOwnThread() const { return tlsStreamOnThisThread == this; }

Result BufferQueue::Queue(Buffer* buffer) {
  if (buffer == nullptr || (buffer->data == nullptr && buffer->bytes > 0)) {
    return Result::BadFormat;
  }
  std::lock_guard lock(mutex_);
  if (closing_) return Result::NotOpen;
  if (failed_) return Result::DeviceError;
  Accepted(buffer);
  if (resetting_ && OnOwnThread()) {
    queuedDuringReset_.push_back(buffer);  // the reset hands it back too
  } else {
    queued_.push_back(buffer);
  }
  wake_.notify_all();
  return Result::Ok;
}

void BufferQueue::Reset() {
  std::unique_lock lock(mutex_);
  const uint64_t ticket = ++resetsAsked_;
  wake_.notify_all();
  if (OnOwnThread()) return;
  done_cv_.wait(lock, [&] { return resetsDone_ >= ticket || finished_; });
}

void BufferQueue::StartThread(const std::shared_ptr<BufferQueue>& self) {
  self->thread_ = std::thread([self] { self->Run(); });
}

void BufferQueue::Close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    wake_.notify_all();
  }
  if (OnOwnThread()) {
    thread_.detach();
  } else if (thread_.joinable()) {
    thread_.join();
  }
}

void BufferQueue::Run() {
  tlsStreamOnThisThread = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (resetsAsked_ > resetsDone_ || closing_) {
      HandBackAll(lock);
      if (closing_) break;
      continue;
    }
    if (!Work(lock)) WaitForWork(lock);
  }
  finished_ = true;
  done_cv_.notify_all();
  tlsStreamOnThisThread = nullptr;
}

// Hands back what the kind takes out, then the buffers the callback queues meanwhile.
// Buffers other threads queue meanwhile stay queued for after the reset.
void BufferQueue::HandBackAll(std::unique_lock<std::mutex>& lock) {
  const uint64_t ticket = resetsAsked_;
  std::deque<Buffer*> back = TakeForHandBack();
  resetting_ = true;
  PrepareDeviceForHandBack(lock);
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

void BufferQueue::Deliver(std::unique_lock<std::mutex>& lock, Buffer* buffer) {
  lock.unlock();
  if (handBack_) handBack_(buffer);
  lock.lock();
}

}  // namespace velmora::audio::detail

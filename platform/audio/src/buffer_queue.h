// What the output and the input stream share: the queue of buffers a caller hands in,
// the stream's own thread, and the rules for handing buffers back on a reset or a close.
// A stream kind says what its thread does with the queue (play it, fill it) and how it
// stops the device when every buffer must come back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "velmora/audio.h"

namespace velmora::audio::detail {

class BufferQueue {
 public:
  using HandBack = std::function<void(Buffer*)>;

  virtual ~BufferQueue() = default;
  BufferQueue(const BufferQueue&) = delete;
  BufferQueue& operator=(const BufferQueue&) = delete;

  Result Queue(Buffer* buffer);

  // Every buffer queued before the call comes back. Returns once they have, except
  // inside the callback: the thread cannot hand buffers back until the callback
  // returns, and does so right after.
  void Reset();

  // Starts the thread; `self` keeps the queue alive while the thread runs.
  static void StartThread(const std::shared_ptr<BufferQueue>& self);

  // Every buffer comes back, then the thread ends. Closed from inside the callback, the
  // thread finishes after the running callback returns.
  void Close();

 protected:
  explicit BufferQueue(HandBack handBack) : handBack_(std::move(handBack)) {}

  // Called under the lock when a buffer is accepted, before it joins the queue.
  virtual void Accepted(Buffer*) {}
  // One step of the thread's work, under the lock; false when there was nothing to do.
  virtual bool Work(std::unique_lock<std::mutex>& lock) = 0;
  // Waits, under the lock, until there may be work again.
  virtual void WaitForWork(std::unique_lock<std::mutex>& lock) { wake_.wait(lock); }
  // For a reset or a close: takes every buffer to hand back out of the lists, in the
  // order they come back, leaving `queued_` empty. Runs under the lock throughout.
  virtual std::deque<Buffer*> TakeForHandBack() = 0;
  // Then, before the buffers go back: whatever the device needs (the lock may be
  // released meanwhile).
  virtual void PrepareDeviceForHandBack(std::unique_lock<std::mutex>&) {}

  // The device failed: the thread hands every buffer back and the stream stays failed.
  void Fail() {
    failed_ = true;
    ++resetsAsked_;
  }
  // Runs the callback with the lock released.
  void Deliver(std::unique_lock<std::mutex>& lock, Buffer* buffer);
  // True on the stream's own thread (inside its callback, for example).
  bool OnOwnThread() const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the thread waits here for work
  std::condition_variable done_cv_;  // callers waiting for the thread wait here
  std::deque<Buffer*> queued_;       // the front is the one being played or filled
  bool closing_ = false;
  bool finished_ = false;
  bool failed_ = false;

 private:
  void Run();
  void HandBackAll(std::unique_lock<std::mutex>& lock);

  const HandBack handBack_;
  std::deque<Buffer*> queuedDuringReset_;  // by the callback while a reset hands back
  uint64_t resetsAsked_ = 0;
  uint64_t resetsDone_ = 0;
  bool resetting_ = false;
  std::thread thread_;
};

}  // namespace velmora::audio::detail

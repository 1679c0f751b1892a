// Objects that start a flow: they read their own material and push it down the graph
// from a feeding thread of their own (one per playing source).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/node.h"

namespace velmora::fxrack {

class SourceObject : public Node {
 public:
  enum State : int32_t { kStoppedOrEnded = 0, kPlaying = 1, kPaused = 2 };

  ~SourceObject() override;

  int32_t GetState() const;
  // Positions the material at its start and starts the feeding thread (a source that
  // is already playing starts over). FXRACK_OK, the kind's refusal, or FXRACK_THREAD_FAILED.
  int32_t Play();
  int32_t Pause();
  int32_t Resume();
  // Ends the feeding thread; FXRACK_NOT_PLAYING when there is none.
  int32_t Stop();

  // Fills `buffer` (zeroed by the caller) from the material; frames delivered.
  // A null buffer only advances the position where the kind allows it.
  virtual int32_t Read(int32_t frames, float* buffer) = 0;
  virtual void SetPos(int32_t position) = 0;

  // OutputPosition() when the feeding thread started.
  int32_t StartPosition() const { return startPosition_.load(std::memory_order_relaxed); }

 protected:
  enum class Step { kFed, kIdle, kFinished };

  // On the caller's thread, before the thread starts: places the material at its start.
  virtual int32_t PrepareToPlay() = 0;
  // One turn of the feeding loop, on the feeding thread.
  virtual Step FeedStep() = 0;
  // How long the loop rests when nothing was wanted.
  virtual std::chrono::microseconds IdleWait() const { return std::chrono::milliseconds(10); }
  // A thread priority in the Windows scale (-15, -2..2, 15); 0 is normal.
  virtual int32_t ThreadPriority() const { return 0; }

  // Ends the thread. Every kind calls it first in its destructor, so the thread never
  // runs on a half-destroyed object.
  void StopThread();

 private:
  void ThreadMain();

  std::mutex controlMutex_;  // Play and Stop from callers' threads, one at a time
  std::thread thread_;
  std::atomic<bool> threadRunning_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int32_t> startPosition_{0};
};

// Applies a Windows-scale thread priority to the calling thread as a nice value; raising
// it needs privileges, so a refusal leaves the thread at normal priority.
void ApplyThreadPriority(int32_t windowsPriority);

}  // namespace velmora::fxrack

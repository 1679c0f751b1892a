/*
 * Runs a source's feeding thread. Play prepares the material on the caller's thread and then
 * starts ThreadMain, which repeats the kind's FeedStep until a stop is requested or the material
 * ends. Pause and Resume only set a flag that the loop polls, resting in short sleeps while
 * paused. Play and Stop hold one mutex and join any earlier thread first, so each source has at
 * most one feeding thread. GetState reads the atomic flags that the two sides publish.
 */
#include "core/source_object.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

#include "core/feeding_thread.h"
#include "core/globals.h"
#include "core/result.h"

namespace velmora::fxrack {
namespace {

constexpr std::chrono::milliseconds kPausedWait{5};

// Maps the Windows-scale priority to a nice value. From -2 to 2 each step is five nice levels: 1
// gives -5 and -2 gives 10. Values from 3 to 14 clamp to 2 and give -10, and values from -3 to -14
// clamp to -2 and give 10.
int NiceFor(int32_t windowsPriority) {
  if (windowsPriority >= 15) return -20;    // time critical
  if (windowsPriority <= -15) return 19;    // idle
  if (windowsPriority > 2) windowsPriority = 2;
  if (windowsPriority < -2) windowsPriority = -2;
  return -5 * windowsPriority;              // lowest 10 ... highest -10
}

}  // namespace

void ApplyThreadPriority(int32_t windowsPriority) {
  if (windowsPriority == 0) return;
  // The kernel thread id makes setpriority act on this thread alone rather than on the whole
  // process.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  // Refused without privileges: the thread simply keeps its normal priority.
  (void)setpriority(PRIO_PROCESS, tid, NiceFor(windowsPriority));
}

SourceObject::~SourceObject() { StopThread(); }

int32_t SourceObject::GetState() const {
  if (!threadRunning_.load(std::memory_order_acquire) ||
      finished_.load(std::memory_order_acquire))
    return kStoppedOrEnded;
  return paused_.load(std::memory_order_acquire) ? kPaused : kPlaying;
}

int32_t SourceObject::Play() {
  std::lock_guard control(controlMutex_);
  // A thread that is playing, or that has finished but not yet been joined, is ended first, so
  // Play always starts over.
  if (thread_.joinable()) {
    stop_.store(true, std::memory_order_release);
    thread_.join();
  }
  threadRunning_.store(false, std::memory_order_release);
  // No feeding thread is alive at this point, so PrepareToPlay can reposition the material without
  // racing FeedStep.
  const int32_t prepared = PrepareToPlay();
  if (prepared != FXRACK_OK) return prepared;
  stop_.store(false, std::memory_order_release);
  paused_.store(false, std::memory_order_release);
  finished_.store(false, std::memory_order_release);
  try {
    thread_ = std::thread([this] { ThreadMain(); });
  } catch (const std::system_error&) {
    return FXRACK_THREAD_FAILED;
  }
  // threadRunning_ is set only after the thread exists, so a failed start leaves GetState
  // reporting stopped.
  threadRunning_.store(true, std::memory_order_release);
  return FXRACK_OK;
}

int32_t SourceObject::Pause() {
  paused_.store(true, std::memory_order_release);
  return FXRACK_OK;
}

int32_t SourceObject::Resume() {
  paused_.store(false, std::memory_order_release);
  return FXRACK_OK;
}

int32_t SourceObject::Stop() {
  std::lock_guard control(controlMutex_);
  if (!thread_.joinable()) return FXRACK_NOT_PLAYING;
  stop_.store(true, std::memory_order_release);
  thread_.join();
  threadRunning_.store(false, std::memory_order_release);
  return FXRACK_OK;
}

void SourceObject::StopThread() {
  std::lock_guard control(controlMutex_);
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  thread_.join();
  threadRunning_.store(false, std::memory_order_release);
}

void SourceObject::ThreadMain() {
  StopScope scope(&stop_);
  ApplyThreadPriority(ThreadPriority());
  // The sink's play position at this moment becomes StartPosition, the reference the kind reads as
  // its start.
  startPosition_.store(OutputPosition(), std::memory_order_relaxed);
  while (!StopRequested()) {
    if (paused_.load(std::memory_order_acquire)) {
      SleepUnlessStopped(kPausedWait);
      continue;
    }
    switch (FeedStep()) {
      case Step::kFed:
        break;
      case Step::kIdle:
        SleepUnlessStopped(IdleWait());
        break;
      // The thread returns but stays joinable, so Stop still returns FXRACK_OK and collects it,
      // while GetState already reports stopped.
      case Step::kFinished:
        // A finished source asks nothing more; its thread ends and Stop collects it.
        finished_.store(true, std::memory_order_release);
        return;
    }
  }
}

}  // namespace velmora::fxrack

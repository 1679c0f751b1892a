/*
 * Keeps a per-thread pointer to the published stop flag; StopScope installs and restores it, and
 * StopRequested and SleepUnlessStopped poll it.
 */
#include "core/feeding_thread.h"

#include <thread>

namespace velmora::fxrack {
namespace {

thread_local const std::atomic<bool>* currentStopFlag = nullptr;

}  // namespace

bool StopRequested() {
  return currentStopFlag && currentStopFlag->load(std::memory_order_acquire);
}

bool SleepUnlessStopped(std::chrono::microseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  for (;;) {
    if (StopRequested()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    // Sleeps in slices of at most kStopPoll, so a stop is seen within about that long.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kStopPoll));
  }
}

// Saving the previous pointer lets scopes nest; the destructor restores it.
StopScope::StopScope(const std::atomic<bool>* flag) : previous_(currentStopFlag) {
  currentStopFlag = flag;
}

StopScope::~StopScope() { currentStopFlag = previous_; }

}  // namespace velmora::fxrack

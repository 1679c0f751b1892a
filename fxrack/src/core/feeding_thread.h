// Stop requests reach every wait inside a graph. A feeding thread publishes its stop flag
// for the code it runs; a sink or mixer that waits for room or for other inputs checks it
// and gives up, so stopping a source never hangs on a graph that no longer moves.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmora::fxrack {

// True when the calling thread is a feeding thread that has been asked to stop.
bool StopRequested();

// Sleeps for `duration`; false (early) when a stop is requested meanwhile.
bool SleepUnlessStopped(std::chrono::microseconds duration);

// While alive, StopRequested() on this thread reads `flag`.
class StopScope {
 public:
  explicit StopScope(const std::atomic<bool>* flag);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// How long a blocked feeding thread sleeps between looks at its stop flag.
inline constexpr std::chrono::milliseconds kStopPoll{2};

// Waits on `cv` until `ready()` holds; gives up when the thread is asked to stop.
// Returns ready().
template <typename Ready>
bool WaitUnlessStopped(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                       Ready ready) {
  while (!ready()) {
    if (StopRequested()) return false;
    cv.wait_for(lock, kStopPoll);
  }
  return true;
}

}  // namespace velmora::fxrack

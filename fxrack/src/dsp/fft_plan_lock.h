// FFTW's planner and plan destruction are not thread-safe: every object that makes or
// destroys an FFTW plan holds this one process-wide mutex while it does so. Executing a
// finished plan needs no lock.
#pragma once

#include <mutex>

namespace velmora::fxrack::dsp {

inline std::mutex& FftPlanMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace velmora::fxrack::dsp

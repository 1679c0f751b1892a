// What the stream threads need from a back end: a place to put sound and a place to
// take it from. Every call comes from the stream's own thread, one at a time.
#pragma once

#include <chrono>
#include <cstdint>

#include "velmora/audio.h"

namespace velmora::audio::detail {

class PlaybackDevice {
 public:
  virtual ~PlaybackDevice() = default;
  // Hands over up to `frames` frames, waiting at most about one period for room.
  // Returns the frames taken (0 when there was no room yet), or -1 when the device failed.
  virtual long Write(const uint8_t* data, uint32_t frames) = 0;
  // Frames handed over that have not sounded yet.
  virtual uint64_t Pending() = 0;
  virtual void SetPaused(bool paused) = 0;
  // Forgets everything not yet sounded and ends a pause; the device is ready for new
  // sound afterwards.
  virtual void Drop() = 0;
  // The largest block worth handing over at once.
  virtual uint32_t PeriodFrames() const = 0;
  // How long to wait before asking Pending() again while sound drains.
  virtual std::chrono::microseconds PollInterval() const = 0;
};

class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;
  virtual Result Start() = 0;
  virtual void Stop() = 0;
  // Reads up to `frames` frames, waiting at most about one period for them.
  // Returns the frames read (possibly 0), or -1 when the device failed.
  virtual long Read(uint8_t* data, uint32_t frames) = 0;
  virtual uint32_t PeriodFrames() const = 0;
};

}  // namespace velmora::audio::detail

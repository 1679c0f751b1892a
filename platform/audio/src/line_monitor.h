// The recording line's meter without a recording: while a mixer reads the line's peaks
// and no input stream of this process records, the line is recorded quietly (nothing is
// kept) so that its peaks are measured all the same. An input stream that opens takes
// the device over; when the last one closes, the quiet recording starts again.
#pragma once

#include <functional>
#include <memory>

#include "devices.h"

namespace velmora::audio::detail {

using CaptureOpener = std::function<std::unique_ptr<CaptureDevice>()>;

// A mixer's claim on the line's meter, from its first peak reading to its end. The most
// recent claim names the device that is recorded.
class LineWatch {
 public:
  explicit LineWatch(CaptureOpener open);
  ~LineWatch();
  LineWatch(const LineWatch&) = delete;
  LineWatch& operator=(const LineWatch&) = delete;

  std::unique_ptr<CaptureDevice> Open() const { return open_ ? open_() : nullptr; }

 private:
  CaptureOpener open_;
};

// Every input stream opened through InputStream::Open is counted from before its device
// opens until after it has closed.
void InputStreamOpening();
void InputStreamClosed();

}  // namespace velmora::audio::detail

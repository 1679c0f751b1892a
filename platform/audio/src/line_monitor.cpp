#include "line_monitor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "streams.h"

namespace velmora::audio::detail {
namespace {

constexpr PcmFormat kLineFormat{44100, 2, 16};
constexpr size_t kBuffers = 4;
constexpr uint32_t kBufferBytes = 4096;

// One quiet recording: its buffers go straight back to the device; the stream measures
// the peaks of what it reads on the way.
class QuietRecording {
 public:
  bool Start(std::unique_ptr<CaptureDevice> device) {
    if (!device) return false;
    for (size_t i = 0; i < kBuffers; ++i) {
      memory_[i].assign(kBufferBytes, 0);
      buffers_[i] = Buffer{memory_[i].data(), kBufferBytes, 0, nullptr};
    }
    stream_ = MakeInputStream(std::move(device), kLineFormat, [this](Buffer* buffer) {
      if (!stopping_.load(std::memory_order_acquire)) stream_->Queue(buffer);
    });
    for (Buffer& buffer : buffers_) {
      if (stream_->Queue(&buffer) != Result::Ok) return false;
    }
    return stream_->Start() == Result::Ok;
  }

  ~QuietRecording() {
    if (!stream_) return;
    stopping_.store(true, std::memory_order_release);
    stream_->Reset();  // every buffer comes back and stays back
    stream_.reset();
  }

 private:
  std::array<std::vector<uint8_t>, kBuffers> memory_;
  std::array<Buffer, kBuffers> buffers_{};
  std::atomic<bool> stopping_{false};
  std::unique_ptr<InputStream> stream_;
};

struct Monitor {
  std::mutex mutex;
  std::vector<const LineWatch*> watches;
  int openStreams = 0;
  std::unique_ptr<QuietRecording> recording;

  // With the mutex held: records quietly exactly while someone watches and no stream
  // records.
  void Update() {
    const bool wanted = !watches.empty() && openStreams == 0;
    if (!wanted) {
      recording.reset();
      return;
    }
    if (recording) return;
    auto quiet = std::make_unique<QuietRecording>();
    if (quiet->Start(watches.back()->Open())) recording = std::move(quiet);
  }
};

Monitor& TheMonitor() {
  // Never destroyed: streams and mixers may end during the process's exit.
  static Monitor* const monitor = new Monitor();
  return *monitor;
}

}  // namespace

LineWatch::LineWatch(CaptureOpener open) : open_(std::move(open)) {
  Monitor& m = TheMonitor();
  std::lock_guard lock(m.mutex);
  m.watches.push_back(this);
  m.recording.reset();  // the newest claim's device is the one recorded
  m.Update();
}

LineWatch::~LineWatch() {
  Monitor& m = TheMonitor();
  std::lock_guard lock(m.mutex);
  m.watches.erase(std::remove(m.watches.begin(), m.watches.end(), this), m.watches.end());
  m.recording.reset();
  m.Update();
}

void InputStreamOpening() {
  Monitor& m = TheMonitor();
  std::lock_guard lock(m.mutex);
  ++m.openStreams;
  m.Update();
}

void InputStreamClosed() {
  Monitor& m = TheMonitor();
  std::lock_guard lock(m.mutex);
  m.openStreams = std::max(0, m.openStreams - 1);
  m.Update();
}

}  // namespace velmora::audio::detail

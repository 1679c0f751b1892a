/*
 * These devices run on a virtual clock taken from the steady clock and scaled by `speed`, not on
 * hardware. VirtualPlayback accepts at most kSlicesBuffered slices beyond what the clock has
 * played. Each time it looks at the clock, it moves the frames that have sounded from its memory
 * into a shared WavAppender. VirtualCapture hands out frames only as fast as the clock makes them
 * due: the converted WAV data followed by silence, or a 1 kHz tone. VirtualMixer keeps its volumes
 * in globals shared by every mixer object, and starts a LineWatch the first time a peak is read.
 */
#include "virtual_device.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "backend.h"
#include "line_monitor.h"
#include "streams.h"
#include "wav_io.h"

namespace velmora::audio::detail {
namespace {

using Clock = std::chrono::steady_clock;

// The virtual card works in slices of this much wall time: it takes at most a few of
// them ahead of the clock, and its waits never last longer than one.
constexpr std::chrono::microseconds kSlice{5000};
constexpr uint32_t kSlicesBuffered = 4;
constexpr std::chrono::microseconds kDrainPoll{2000};
constexpr double kToneHz = 1000.0;
constexpr double kToneAmplitude = 0.5;

// Frames the virtual clock advances in `elapsed` wall time.
uint64_t FramesIn(Clock::duration elapsed, uint32_t rate, double speed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Zero or negative elapsed time gives no frames, and the count is truncated: 10 ms at 8000 Hz
  // and speed 2 gives 160 frames.
  return seconds <= 0 ? 0 : static_cast<uint64_t>(seconds * rate * speed);
}

uint32_t SliceFrames(uint32_t rate, double speed) {
  const double frames = std::chrono::duration<double>(kSlice).count() * rate * speed;
  // The lower bound of 1 frame keeps Write from finding no room forever and gives Read something
  // to wait for: 1000 Hz at speed 0.1 yields 0.5, which becomes 1.
  return static_cast<uint32_t>(std::clamp(frames, 1.0, 1048576.0));
}

class VirtualPlayback final : public PlaybackDevice {
 public:
  VirtualPlayback(const PcmFormat& format, std::shared_ptr<WavAppender> recording,
                  double speed)
      : format_(format),
        recording_(std::move(recording)),
        speed_(speed),
        sliceFrames_(SliceFrames(format.sampleRate, speed)),
        anchorTime_(Clock::now()) {}

  // Only what has sounded by now reaches the recording; frames still unplayed are discarded with
  // the device.
  ~VirtualPlayback() override { Commit(Played(Clock::now())); }

  // Blocks until the clock has freed room, then takes as many frames as fit and returns that
  // count.
  long Write(const uint8_t* data, uint32_t frames) override {
    const uint64_t capacity = uint64_t{sliceFrames_} * kSlicesBuffered;
    uint64_t room = 0;
    for (;;) {
      const auto now = Clock::now();
      const uint64_t played = Played(now);
      Commit(played);
      // Without re-anchoring, idle time would count as playing time: Played would jump ahead, and
      // new sound would count as played the moment it is written.
      if (played == written_ && !paused_) {
        // Nothing left to sound: the clock starts again with this sound.
        anchorTime_ = now;
        anchorFrames_ = written_;
      }
      room = capacity - (written_ - played);
      if (room > 0) break;
      std::this_thread::sleep_for(kSlice / 2);  // the clock frees room meanwhile
    }
    // `taken` never exceeds `room`, so the unplayed frames stay within `capacity`.
    const uint32_t taken = static_cast<uint32_t>(std::min<uint64_t>(frames, room));
    unplayed_.insert(unplayed_.end(), data, data + uint64_t{taken} * format_.BytesPerFrame());
    written_ += taken;
    return taken;
  }

  uint64_t Pending() override {
    const uint64_t played = Played(Clock::now());
    Commit(played);
    return written_ - played;
  }

  // Pausing freezes the played count in anchorFrames_. Resuming moves anchorTime_ to now, so the
  // paused time is not counted as play.
  void SetPaused(bool paused) override {
    const auto now = Clock::now();
    if (paused && !paused_) {
      anchorFrames_ = Played(now);
      paused_ = true;
    } else if (!paused && paused_) {
      anchorTime_ = now;
      paused_ = false;
    }
  }

  void Drop() override {
    Commit(Played(Clock::now()));
    unplayed_.clear();
    // All counters go back to zero together, along with the cleared unplayed_, so that unplayed_
    // still holds exactly the frames from committed_ to written_.
    written_ = committed_ = anchorFrames_ = 0;
    anchorTime_ = Clock::now();
    paused_ = false;  // like a card's drop; the stream pauses the device again if it must
  }

  uint32_t PeriodFrames() const override { return sliceFrames_; }
  std::chrono::microseconds PollInterval() const override { return kDrainPoll; }

 private:
  // While paused, the count stays at the frozen anchor; otherwise it is the anchor plus the
  // clock's frames, and in both cases it never goes past written_.
  uint64_t Played(Clock::time_point now) const {
    if (paused_) return std::min(anchorFrames_, written_);
    return std::min(written_,
                    anchorFrames_ + FramesIn(now - anchorTime_, format_.sampleRate, speed_));
  }

  // Moves what has sounded from the device's memory to the recording.
  void Commit(uint64_t played) {
    if (played <= committed_) return;
    // unplayed_ begins at frame committed_, so its first `bytes` bytes are exactly the newly
    // played frames.
    const size_t bytes = static_cast<size_t>((played - committed_) * format_.BytesPerFrame());
    if (recording_) recording_->Append(unplayed_.data(), bytes);
    unplayed_.erase(unplayed_.begin(), unplayed_.begin() + static_cast<std::ptrdiff_t>(bytes));
    committed_ = played;
  }

  const PcmFormat format_;
  const std::shared_ptr<WavAppender> recording_;
  const double speed_;
  const uint32_t sliceFrames_;
  std::vector<uint8_t> unplayed_;  // written frames from committed_ on
  uint64_t written_ = 0;
  uint64_t committed_ = 0;
  uint64_t anchorFrames_ = 0;  // frames played at anchorTime_
  Clock::time_point anchorTime_;
  bool paused_ = false;
};

class VirtualCapture final : public CaptureDevice {
 public:
  VirtualCapture(const PcmFormat& format, std::vector<uint8_t> source, bool tone,
                 double speed)
      : format_(format),
        source_(std::move(source)),
        tone_(tone),
        speed_(speed),
        sliceFrames_(SliceFrames(format.sampleRate, speed)) {}

  Result Start() override {
    startTime_ = Clock::now();
    delivered_ = 0;
    return Result::Ok;
  }
  void Stop() override {}

  // Waits until at least min(frames, slice) frames are due, then hands out up to `frames` of the
  // due ones: with a 220-frame slice, asking for 1024 returns as soon as 220 are due.
  long Read(uint8_t* data, uint32_t frames) override {
    const uint64_t wanted = std::min(frames, sliceFrames_);
    uint64_t ready = 0;
    for (;;) {
      ready = FramesIn(Clock::now() - startTime_, format_.sampleRate, speed_) - delivered_;
      if (ready >= wanted) break;
      std::this_thread::sleep_for(kSlice / 2);  // the clock brings the frames
    }
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(frames, ready));
    Produce(data, count);
    delivered_ += count;
    return count;
  }

  uint32_t PeriodFrames() const override { return sliceFrames_; }

 private:
  // The next frames of the source: the file's sound then silence, or the tone.
  void Produce(uint8_t* data, uint32_t frames) {
    const uint32_t frameBytes = format_.BytesPerFrame();
    if (tone_) {
      for (uint32_t f = 0; f < frames; ++f, ++toneFrame_) {
        // A 1000 Hz tone completes whole cycles every second, so wrapping the frame count at
        // sampleRate keeps the phase exact while the double stays small.
        const double phase = 2 * std::numbers::pi * kToneHz *
                             static_cast<double>(toneFrame_ % format_.sampleRate) /
                             format_.sampleRate;
        const double value = kToneAmplitude * std::sin(phase);
        for (uint16_t c = 0; c < format_.channels; ++c) {
          if (format_.bitsPerSample == 8) {
            *data++ = static_cast<uint8_t>(std::lround(128 + 127 * value));
          } else {
            // The signed 16-bit sample is written little-endian through its unsigned bit pattern.
            const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767 * value)));
            *data++ = static_cast<uint8_t>(s & 0xFF);
            *data++ = static_cast<uint8_t>(s >> 8);
          }
        }
      }
      return;
    }
    const size_t bytes = size_t{frames} * frameBytes;
    // Once the source is used up, `fromSource` is 0 and the whole request becomes silence: 0x80
    // for unsigned 8-bit, 0 for 16-bit.
    const size_t fromSource = std::min(bytes, source_.size() - sourceAt_);
    std::copy_n(source_.begin() + static_cast<std::ptrdiff_t>(sourceAt_), fromSource, data);
    sourceAt_ += fromSource;
    std::fill(data + fromSource, data + bytes, format_.bitsPerSample == 8 ? 0x80 : 0x00);
  }

  const PcmFormat format_;
  const std::vector<uint8_t> source_;
  const bool tone_;
  const double speed_;
  const uint32_t sliceFrames_;
  size_t sourceAt_ = 0;  // survives a stop: the source goes on where it stopped
  uint64_t toneFrame_ = 0;
  uint64_t delivered_ = 0;  // frames read since Start
  Clock::time_point startTime_;
};

// The virtual card's mixer settings belong to the card, not to one Mixer object.
std::atomic<uint32_t> masterVolume{kMaxVolume};
std::atomic<uint32_t> waveVolume{kMaxVolume};

class VirtualMixer final : public Mixer {
 public:
  std::string Name() const override { return kVirtualDeviceName; }
  std::vector<Line> Lines() const override {
    return {{"Master", MasterVolume()}, {"Wave", WaveVolume()}};
  }
  uint32_t MasterVolume() const override { return masterVolume.load(); }
  void SetMasterVolume(uint32_t volume) override {
    // Volumes above kMaxVolume are stored as kMaxVolume.
    masterVolume.store(std::min(volume, kMaxVolume));
  }
  uint32_t WaveVolume() const override { return waveVolume.load(); }
  void SetWaveVolume(uint32_t volume) override {
    waveVolume.store(std::min(volume, kMaxVolume));
  }
  void RecordingPeak(uint32_t* left, uint32_t* right) override {
    // From the first reading on, the line is measured even while nothing records.
    if (!watch_) {
      // The factory reads CurrentConfig each time it runs, so it opens the input path and speed in
      // effect at that moment. It asks for the default PcmFormat and passes no result pointer, so
      // a failed open shows only as nullptr.
      watch_ = std::make_unique<LineWatch>([] {
        const Config config = CurrentConfig();
        return OpenVirtualCapture(PcmFormat{}, config.inPath, config.speed, nullptr);
      });
    }
    TakeRecordedPeak(left, right);
  }

 private:
  std::unique_ptr<LineWatch> watch_;
};

}  // namespace

std::unique_ptr<PlaybackDevice> OpenVirtualPlayback(const PcmFormat& format,
                                                    const std::string& outPath,
                                                    double speed) {
  std::shared_ptr<WavAppender> recording;
  // An empty path means no recording. Open may also return nullptr, and Commit then skips the
  // recording while the device still plays.
  if (!outPath.empty()) recording = WavAppender::Open(outPath, format);
  return std::make_unique<VirtualPlayback>(format, std::move(recording), speed);
}

std::unique_ptr<CaptureDevice> OpenVirtualCapture(const PcmFormat& format,
                                                  const std::string& inPath, double speed,
                                                  Result* result) {
  if (inPath.empty()) {
    // Without an input file, the capture device produces the tone.
    return std::make_unique<VirtualCapture>(format, std::vector<uint8_t>{}, true, speed);
  }
  const std::optional<PcmData> source = ReadPcmWav(inPath);
  if (!source) {
    // An unreadable or unsupported file is reported only when the caller passed a result pointer.
    if (result) *result = Result::DeviceError;
    return nullptr;
  }
  // The file is converted to the stream's format once, here, so Produce only copies bytes.
  return std::make_unique<VirtualCapture>(format, ConvertPcm(*source, format), false, speed);
}

std::unique_ptr<Mixer> OpenVirtualMixer() { return std::make_unique<VirtualMixer>(); }

}  // namespace velmora::audio::detail

// The recorder: records CD-format audio from an input device into a WAV file, or only
// measures its level, with 30 buffers of 8192 bytes kept queued at the device.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recording/recording_file.h"
#include "velmora/audio.h"

namespace velmora::sonabus {

class Recorder {
 public:
  static constexpr uint32_t kBufferCount = 30;
  static constexpr uint32_t kBufferBytes = 8192;

  enum Error : int32_t {
    kNoError = 0,
    kCannotCreateFile = 1,
    kNoBufferMemory = 2,
    kCannotOpenDevice = 3,
    kCannotPrepareBuffer = 4,
    kCannotQueueBuffer = 5,
    // Set while recording, which then ends; the file keeps every whole frame written.
    kCannotWrite = 6,  // a write failed: the disk is full or a file-size limit was reached
    kFileFull = 7,     // the file reached the largest size a WAV file can state (4 GB)
  };
  enum State : int32_t { kIdle = 0, kRecording = 1 };

  Recorder() = default;
  ~Recorder() { Release(); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // 0 records into a file; anything else only measures.
  void SetMode(int32_t mode) { mode_.store(mode); }
  // Ends any earlier session, opens the device and queues the buffers; in file mode the
  // recording goes to a temporary beside `fileName` that becomes the file when it ends.
  bool Init(int32_t device, const char* fileName);
  bool Start();
  // Ends the recording: when this returns the file is complete and in place.
  void Stop();
  // False when no session was open; otherwise ends it as Stop does.
  bool Close();

  int32_t state() const { return state_.load(); }
  int32_t levelLeft() const { return levelLeft_.load(std::memory_order_relaxed); }
  int32_t levelRight() const { return levelRight_.load(std::memory_order_relaxed); }
  int32_t errorCode() const { return error_.load(); }

 private:
  // A buffer came back from the device (device thread).
  void OnBufferFilled(velmora::audio::Buffer* buffer);
  void MeasureLevels(const uint8_t* data, uint32_t bytes);
  // Completes the file (sizes fixed, put in place) and ends the session; any thread.
  void Finish();
  // Ends the recording after the file could take no more.
  void StopWriting(Error why);
  // Resets and closes the device, finishing a session that is still open.
  void Release();

  std::unique_ptr<velmora::audio::InputStream> stream_;
  std::vector<uint8_t> memory_;
  std::array<velmora::audio::Buffer, kBufferCount> buffers_{};

  std::atomic<int32_t> mode_{0};
  std::atomic<int32_t> state_{kIdle};
  std::atomic<int32_t> levelLeft_{0};
  std::atomic<int32_t> levelRight_{0};
  std::atomic<int32_t> error_{kNoError};
  std::atomic<bool> sessionOpen_{false};

  // The file and what went into it, shared by the device thread and the caller.
  std::mutex fileLock_;
  bool fileMode_ = false;
  RecordingFile file_;
};

}  // namespace velmora::sonabus

// The one recorder of the process: records CD-format sound (44.1 kHz, 16-bit stereo)
// from an input device into a WAV file, or only measures its level. Ten buffers of 8192
// bytes are kept queued. A buffer that comes back less than full means the device was
// reset: the file is completed and closed and the recorder goes idle, with the device
// still open until Close.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileio/wav_header.h"
#include "velmora/audio.h"

namespace velmora::fileio {
class ReplacementFile;
}

namespace velmora::fxrack {

class Recorder {
 public:
  static constexpr int kBufferCount = 10;
  static constexpr uint32_t kBufferBytes = 8192;
  static constexpr uint32_t kHeaderBytes = fileio::kWavHeaderBytes;

  // Why the last Init failed (0 when it succeeded).
  enum Error : int32_t {
    kNone = 0,
    kCannotCreateFile = 1,
    kNoMemory = 2,
    kCannotOpenDevice = 3,
    kCannotPrepare = 4,
    kCannotQueue = 5,
    // Set while recording, which then ends; the file keeps every whole frame written.
    kCannotWrite = 6,  // a write failed: the disk is full or a file-size limit was reached
    kFileFull = 7,     // the file reached the largest size a WAV file can state (4 GB)
  };
  // The most sound a WAV file can hold: its RIFF size field counts 36 header bytes too.
  static constexpr uint64_t kLargestData = (0xFFFFFFFFull - (kHeaderBytes - 8)) / 4 * 4;

  static Recorder& Instance();
  ~Recorder();

  // 0 records to a file, non-zero only measures; back to 0 when a recording finishes.
  void SetMode(int32_t mode) { mode_ = mode; }
  // 1 ready, 0 failed (see error()).
  int32_t Init(int32_t device, const char* fileName);
  // 1 recording, 0 when there is no device or it refuses.
  int32_t Start();
  // Resets the device; the buffers it hands back finish the recording. Returns 1.
  int32_t Stop();
  // Resets and closes the device and frees the buffers; 0 when no device is open.
  int32_t Close();

  int32_t state() const { return state_; }
  int32_t levelLeft() const { return levelLeft_; }
  int32_t levelRight() const { return levelRight_; }
  int32_t error() const { return error_; }

 private:
  Recorder() = default;
  void BufferFilled(velmora::audio::Buffer* buffer);
  // Appends with unbuffered writes, counting every byte that went in; kNone when all
  // did, else why the file can take no more.
  Error Append(const uint8_t* data, uint32_t bytes);
  // Completes the file with the whole frames written and puts it in place.
  void FinishFile();
  // The recording ends: file completed, mode back to 0, state idle.
  void EndRecording();
  void ReleaseDevice();

  std::unique_ptr<velmora::audio::InputStream> stream_;
  std::array<std::vector<uint8_t>, kBufferCount> memory_;
  std::array<velmora::audio::Buffer, kBufferCount> buffers_{};
  std::unique_ptr<fileio::ReplacementFile> file_;  // touched by the device thread once started
  uint64_t bytesWritten_ = 0;
  std::atomic<int32_t> mode_{0};
  std::atomic<int32_t> recordingMode_{0};
  std::atomic<int32_t> state_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int32_t> levelLeft_{0};
  std::atomic<int32_t> levelRight_{0};
  std::atomic<int32_t> error_{0};
};

}  // namespace velmora::fxrack

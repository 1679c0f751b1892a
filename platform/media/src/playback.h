// One run of a file's sound through an output stream, from a start frame until the end
// or a stop (internal to the media layer).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "file_decoder.h"
#include "velmora/audio.h"

namespace velmora::media::detail {

class Playback {
 public:
  Playback(std::unique_ptr<FileDecoder> decoder, int64_t startFrame);
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Opens the default output device and starts the feeding thread.
  Result Start();
  // Silences the device at once and ends the thread; returns the frame heard last.
  int64_t Stop();
  // The file frame heard last.
  int64_t PositionFrames() const;
  // True once every frame up to the end of the file has sounded.
  bool Finished() const { return finished_.load(); }

 private:
  void Feed();
  void BufferDone(audio::Buffer* buffer);

  std::unique_ptr<FileDecoder> decoder_;
  const int64_t startFrame_;
  std::vector<std::vector<uint8_t>> memory_;
  std::vector<audio::Buffer> buffers_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<audio::Buffer*> free_;  // buffers the device has handed back
  size_t inFlight_ = 0;
  bool stopping_ = false;
  int64_t queuedFrames_ = 0;  // feeding thread only
  std::atomic<bool> finished_{false};
  std::atomic<int64_t> endFrame_{0};

  // Declared after what its callback touches, so that it is closed first.
  std::unique_ptr<audio::OutputStream> stream_;
  std::thread thread_;
};

}  // namespace velmora::media::detail

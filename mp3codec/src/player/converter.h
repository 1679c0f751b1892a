// The MP3-to-WAV conversion: one at a time, decoded on its own thread into a file output.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "player/file_output.h"
#include "player/frame_source.h"

namespace velmora::mp3codec {

class Converter {
 public:
  // The process's one conversion.
  static Converter& Instance();

  Converter() = default;
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  int32_t Start(const std::string& source, const std::string& destination);
  // Returns once the conversion thread has ended.
  int32_t Stop();
  // Percent of the source consumed, or MP3_TO_WAV_NOT_RUNNING.
  int32_t Status() const;

 private:
  void Run();
  void JoinFinishedThread();

  std::mutex mutex_;  // serialises Start and Stop
  std::thread thread_;
  std::unique_ptr<FrameSource> source_;
  std::unique_ptr<FileOutput> output_;
  std::atomic<int32_t> stopRequested_{0};
  // The status is read from these while the thread decodes, never from the decoder.
  std::atomic<bool> exists_{false};
  std::atomic<uint64_t> consumedBytes_{0};
  std::atomic<uint64_t> totalBytes_{0};
  std::atomic<int32_t> lastResult_{MP3_DECODER_OK};
};

}  // namespace velmora::mp3codec

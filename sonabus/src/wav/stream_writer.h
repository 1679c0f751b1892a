// Renders a chain into a CD-format WAV file, 4096 bytes per pull.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/sample_source.h"
#include "sonabus.h"
#include "wav/file_handle.h"

namespace sonabus {

class StreamWriter {
 public:
  enum class Result { NotReady, Finished, StoppedByCallback };

  bool Init(SampleSource* source, const char* fileName);
  void SetEndPos(uint32_t frames) { endBytes_ = uint64_t{frames} * 4; }
  Result Start(ProgressCallback callback);
  void Cancel() { cancel_.store(1); }

 private:
  SampleSource* source_ = nullptr;
  FileHandle file_;
  std::vector<uint8_t> buffer_;
  uint64_t endBytes_ = 0;  // 0: render until the source runs out
  std::atomic<int32_t> cancel_{0};
  ProgressCallback callback_ = nullptr;
};

}  // namespace sonabus

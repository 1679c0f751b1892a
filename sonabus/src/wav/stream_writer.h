// Renders a chain into a CD-format WAV file, 4096 bytes per pull.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "fileio/replace.h"
#include "core/sample_source.h"
#include "sonabus.h"

namespace velmora::sonabus {

// The file is written to a temporary beside the target and put in place when the render
// ends; a failed write leaves the target (or its absence) as it was.
class StreamWriter {
 public:
  enum class Result { NotReady, Finished, StoppedByCallback, Failed };
  enum class Target {
    kNewFile,         // refused when a loaded WaveFile reads the same file
    kReplaceInPlace,  // the source's own file; a stopped render leaves it unchanged
  };

  bool Init(SampleSource* source, const char* fileName, Target target = Target::kNewFile);
  void SetEndPos(uint32_t frames) { endBytes_ = uint64_t{frames} * 4; }
  Result Start(ProgressCallback callback);
  void Cancel() { cancel_.store(1); }

 private:
  void Release();

  SampleSource* source_ = nullptr;
  std::unique_ptr<fileio::ReplacementFile> output_;
  Target target_ = Target::kNewFile;
  std::vector<uint8_t> buffer_;
  uint64_t endBytes_ = 0;  // 0: render until the source runs out
  std::atomic<int32_t> cancel_{0};
  ProgressCallback callback_ = nullptr;
};

}  // namespace velmora::sonabus

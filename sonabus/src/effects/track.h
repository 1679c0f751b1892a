// Track: a time line on which entries place sources between a start and an end frame.
// It advances 1024 frames per Read whatever the request.
#pragma once

#include <vector>

#include "core/param.h"
#include "core/sample_source.h"

namespace velmora::sonabus {

class Track : public SampleSource {
 public:
  static constexpr int32_t kMaxEntries = 100000;
  static constexpr uint32_t kWindowFrames = 1024;

  bool Init();
  bool ModifyEntry(int32_t index, SampleSource* source, uint32_t start, uint32_t end);
  void SetParam(uint32_t loopStart, uint32_t endFrame, int32_t loop);
  void Clear();

  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
  void Rewind() override;
  void Seek(uint32_t frame) override;
  void ForEachSource(const std::function<void(const SampleSource*)>& visit) const override;

 private:
  struct Entry {
    uint32_t start = 0;
    uint32_t end = 0;
    SampleSource* source = nullptr;
  };
  // Skips the entries that end at or before `from`.
  void SkipEnded(int64_t from);
  // Reads the entries that sound in the time line window [from, to) into the buffer
  // starting at byte `base`.
  void FillWindow(uint8_t* buffer, uint32_t bytes, int64_t from, int64_t to, int64_t base);

  std::vector<Entry> entries_;
  int32_t index_ = 0;
  int64_t position_ = 0;
  bool reseek_ = false;
  int32_t highest_ = 0;
  uint32_t loopStart_ = 0;
  uint32_t endFrame_ = 0;
  int32_t loop_ = 0;
};

}  // namespace velmora::sonabus

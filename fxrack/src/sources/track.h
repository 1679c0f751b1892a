// The time-line source: entries that place other sources (usually WAV file sources) on
// a time line, played once from loopStart to loopEnd or looping between them. Gaps
// between entries play as silence.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/source_object.h"

namespace velmora::fxrack {

class Track : public SourceObject {
 public:
  ~Track() override { StopThread(); }

  // Sets entry `index` (the track grows to hold it): `source` plays time-line frames
  // start .. end from its frame `offset` on. FXRACK_INVALID_ARGUMENT for a negative index.
  int32_t ModifyItem(int32_t index, SourceObject* source, int32_t start, int32_t end,
                     int32_t offset);
  // loopEnd changes only when it is nonzero.
  void SetLoop(int32_t loopStart, int32_t loopEnd, int32_t loop);
  // The track holds entries 0 .. count - 1.
  void SetCount(int32_t count);
  void SetPriority(int32_t priority) { priority_.store(priority, std::memory_order_relaxed); }
  void Clear();
  // Makes the next Read place the current entry's source first (a driver starting it).
  void RestartPlacement();

  // Always delivers `frames`: the entries' sound where they lie, silence elsewhere.
  int32_t Read(int32_t frames, float* buffer) override;
  // Moves the read position to time-line frame `position`.
  void SetPos(int32_t position) override;
  void ForEachSource(const std::function<void(const Node*)>& visit) const override;

 protected:
  int32_t PrepareToPlay() override;
  Step FeedStep() override;
  std::chrono::microseconds IdleWait() const override { return std::chrono::milliseconds(2); }
  int32_t ThreadPriority() const override { return priority_.load(std::memory_order_relaxed); }

 private:
  struct Entry {
    SourceObject* source = nullptr;
    int64_t start = 0;
    int64_t end = 0;
    int64_t offset = 0;
  };

  // Reads time-line frames from..from+count into `out`, entry by entry.
  void ReadSpan(int64_t from, int64_t count, float* out);

  mutable std::mutex mutex_;  // entries, loop settings and the read position
  std::vector<Entry> entries_;
  int64_t lastEntry_ = -1;
  int64_t loopStart_ = 0;
  int64_t loopEnd_ = 0;
  bool loop_ = false;
  int64_t position_ = 0;
  size_t currentEntry_ = 0;
  bool seekPending_ = false;
  std::atomic<int32_t> priority_{0};
  std::vector<float> block_;
};

}  // namespace velmora::fxrack

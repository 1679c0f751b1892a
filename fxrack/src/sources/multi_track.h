// Drives up to 100 sources in step from one feeding thread: each block is read from
// every source and pushed into its own destination, so tracks meeting in a mixer stay
// aligned to the frame.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/source_object.h"

namespace velmora::fxrack {

class MultiTrack : public SourceObject {
 public:
  static constexpr int32_t kPairs = 100;

  ~MultiTrack() override { StopThread(); }

  // FXRACK_INVALID_ARGUMENT for an index outside 0..99.
  int32_t ModifyItem(int32_t index, SourceObject* source, ProcessingObject* destination);
  void SetPriority(int32_t priority) { priority_.store(priority, std::memory_order_relaxed); }
  void Clear();

  // A multitrack has no material of its own.
  int32_t Read(int32_t, float*) override { return 0; }
  // Moves every source to `position`.
  void SetPos(int32_t position) override;

 protected:
  // Its sources are tracks: each places its entry's source afresh.
  int32_t PrepareToPlay() override;
  Step FeedStep() override;
  int32_t ThreadPriority() const override { return priority_.load(std::memory_order_relaxed); }

 private:
  struct Pair {
    SourceObject* source = nullptr;
    ProcessingObject* destination = nullptr;
  };

  mutable std::mutex mutex_;  // the pairs
  std::array<Pair, kPairs> pairs_{};
  std::atomic<int32_t> priority_{0};
  std::vector<float> block_;
};

}  // namespace velmora::fxrack

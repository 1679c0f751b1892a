// The transposing sampler: up to 16 items on a time line, each playing the one source
// object transposed by whole semitones (slower and lower, or faster and higher).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/source_object.h"

namespace velmora::fxrack {

class TransposingSampler : public SourceObject {
 public:
  static constexpr int32_t kItems = 16;

  ~TransposingSampler() override { StopThread(); }

  // loopEnd changes only when it is nonzero.
  void SetParam(SourceObject* source, int32_t loopStart, int32_t loopEnd, int32_t loop);
  // FXRACK_INVALID_ARGUMENT for an index outside 0..15.
  int32_t ModifyItem(int32_t index, int32_t semitones, int32_t start, int32_t end);
  void Clear();

  // The speed factor of an item: 2^(t/12) truncated to hundredths. A stretch of k frames
  // reads truncate(k / factor) frames of the source.
  static double SpeedFactor(int32_t semitones);

  // Always delivers `frames`: the items' sound where they lie, silence elsewhere.
  int32_t Read(int32_t frames, float* buffer) override;
  void SetPos(int32_t position) override;
  void ForEachSource(const std::function<void(const Node*)>& visit) const override {
    const Node* source = nullptr;
    {
      std::lock_guard lock(mutex_);
      source = source_;
    }
    if (source) visit(source);
  }

 protected:
  int32_t PrepareToPlay() override;
  Step FeedStep() override;

 private:
  struct Item {
    int64_t start = 0;
    int64_t end = 0;
    int32_t semitones = 0;
  };

  void ReadSpan(int64_t from, int64_t count, float* out);
  // Plays k frames of `item` starting `into` frames after its start.
  void PlayItem(const Item& item, int64_t into, int64_t k, float* out);

  mutable std::mutex mutex_;  // items, loop settings and the read position
  SourceObject* source_ = nullptr;
  std::array<Item, kItems> items_{};
  int32_t highestItem_ = -1;
  int64_t loopStart_ = 0;
  int64_t loopEnd_ = 0;
  bool loop_ = false;
  int64_t position_ = 0;
  std::vector<float> read_;
  std::vector<float> block_;
};

}  // namespace velmora::fxrack

// A pass-through object that remembers the peaks of the last 31 blocks it passed on and
// reports those of the block 30 reads back: when it ends a chain the output engine plays,
// that is the block now sounding, since the engine reads 30 buffers ahead.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/effect.h"

namespace velmora::sonabus {

class LevelMeter : public Effect {
 public:
  static constexpr int kHistory = 31;

  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
  // Passes the position on without touching the peaks.
  void Seek(uint32_t frame) override {
    if (source_) source_->Seek(frame);
  }

  // Peak of the block read 30 reads ago, 0..32767.
  int32_t levelLeft() const { return left_[kHistory - 1].load(std::memory_order_relaxed); }
  int32_t levelRight() const { return right_[kHistory - 1].load(std::memory_order_relaxed); }

 protected:
  // A rewind forgets the newest peaks only.
  void ResetHistory() override;

 private:
  // Entry 0 is the newest. The caller polls the oldest while a device thread reads.
  std::array<std::atomic<int32_t>, kHistory> left_{};
  std::array<std::atomic<int32_t>, kHistory> right_{};
};

}  // namespace velmora::sonabus

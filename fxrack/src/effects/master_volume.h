// Output volume per channel with a meter: the absolute peak of each channel of the last
// 50 blocks (after scaling), newest first.
#pragma once

#include <array>
#include <mutex>

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class MasterVolume : public ProcessingObject {
 public:
  static constexpr int32_t kHistory = 50;

  void SetVolume(float left, float right) {
    left_ = left;
    right_ = right;
  }
  // Peak of `channel` (0 left, 1 right) `age` blocks ago (0 = newest) x 32768,
  // truncated and limited to the 32-bit range; 0 outside 0..1 / 0..49.
  int32_t Level(int32_t channel, int32_t age) const;
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  FloatParam left_{1.0f};
  FloatParam right_{1.0f};
  mutable std::mutex historyMutex_;  // the meter is read on the caller's thread
  std::array<std::array<float, kHistory>, 2> peaks_{};
};

}  // namespace velmora::fxrack

// What the summing mixers share: input objects that several feeding threads push into,
// and a barrier per block. Each input adds its block to the bus sums and waits until
// every other input has delivered the same block; the input that completes the block
// pushes the sums on and releases all of them.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class MixerCore;

// One input of a mixer: connect a flow's last object to it. It belongs to its mixer.
class MixerInput : public ProcessingObject {
 public:
  static constexpr size_t kMaxBuses = 3;
  static constexpr size_t kPeakHistory = 50;
  static constexpr float kInitialLevel = 0.5f;

  MixerInput(MixerCore& mixer, size_t index) : mixer_(mixer), index_(index) {
    for (FloatParam& send : sends) send.set(kInitialLevel);
  }

  int32_t Request() override;
  int32_t Process(int32_t frames, float* buffer) override;
  bool DestroyableByCaller() const override { return false; }
  // An input's blocks go on through its mixer.
  void ForEachOutput(const std::function<void(const Node*)>& visit) const override;

  // Level per bus (a plain mixer has one bus) and pan -1 .. +1.
  std::array<FloatParam, kMaxBuses> sends;
  FloatParam pan;

  // Peaks of the last blocks sent to bus 0 (newest first), scaled by the bus-0 level.
  float Peak(size_t age) const;
  void RecordPeak(float peak);

 private:
  MixerCore& mixer_;
  const size_t index_;
  std::array<FloatParam, kPeakHistory> peaks_;
};

class MixerCore : public Node {
 public:
  MixerCore(size_t maxInputs, size_t buses);
  ~MixerCore() override;

  // The next input; null when the mixer has all it can take or memory runs out.
  MixerInput* AddInput();
  MixerInput* input(int32_t index);
  // Destroys every input and forgets the block size and the start position.
  void Clear();
  // OutputPosition() when the first block was summed; 0 before.
  int32_t StartPosition() const { return startPosition_.load(std::memory_order_relaxed); }
  void ResetStartPosition();

  int32_t InputRequest();
  int32_t InputProcess(size_t index, int32_t frames, float* buffer);

 protected:
  struct Bus {
    std::vector<float> sum;
    bool fresh = true;  // no input added to it in this block
  };

  // The object whose wish fixes the block size (null: none yet).
  virtual ProcessingObject* BlockSizeSource() const = 0;
  // Called with the block's sums once every input has delivered, without the lock (the
  // other inputs are held until it returns). Returns what the input that completed the
  // block returns.
  virtual int32_t PushBlock(std::vector<Bus>& buses, int32_t frames) = 0;
  // Per input and block, with the lock held.
  virtual void OnDelivered(MixerInput&, int32_t /*frames*/, const float* /*buffer*/) {}

 private:
  const size_t maxInputs_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool busy_ = false;  // a thread asks below or pushes the sums; the others wait
  std::vector<std::unique_ptr<MixerInput>> inputs_;
  std::vector<bool> delivered_;
  int32_t blockFrames_ = 0;
  std::vector<Bus> buses_;
  bool started_ = false;
  std::atomic<int32_t> startPosition_{0};
};

inline void MixerInput::ForEachOutput(const std::function<void(const Node*)>& visit) const {
  visit(&mixer_);
}

}  // namespace velmora::fxrack

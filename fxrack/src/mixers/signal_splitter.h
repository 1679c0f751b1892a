// Copies one flow to three outputs.
#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "core/node.h"

namespace velmora::fxrack {

class SignalSplitter : public ProcessingObject {
 public:
  static constexpr size_t kOutputs = 3;

  void Connect(ProcessingObject* output) override {
    outputs_[0].store(output, std::memory_order_release);
  }
  void ConnectOutputs(ProcessingObject* first, ProcessingObject* second,
                      ProcessingObject* third);

  // Asks each output that has no remembered wish; the smallest wish (0 unless all three
  // outputs are connected).
  int32_t Request() override;
  // Output 1 gets a copy, output 2 a second copy, output 3 the buffer itself; n, or 0
  // unless all three outputs are connected.
  int32_t Process(int32_t frames, float* buffer) override;
  void ForEachOutput(const std::function<void(const Node*)>& visit) const override {
    for (const auto& output : outputs_) {
      if (const ProcessingObject* o = output.load(std::memory_order_acquire)) visit(o);
    }
  }

 private:
  std::array<std::atomic<ProcessingObject*>, kOutputs> outputs_{};
  std::array<int32_t, kOutputs> wanted_{};  // the feeding thread's own
  std::vector<float> firstCopy_;
  std::vector<float> secondCopy_;
};

}  // namespace velmora::fxrack

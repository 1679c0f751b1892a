// The three-bus mixer: up to 70 inputs, each with a send level per bus and a pan, summed
// block by block into three flows, with a history of each input's recent peaks.
#pragma once

#include <array>
#include <atomic>

#include "mixers/mixer_core.h"

namespace velmora::fxrack {

class ThreeBusMixer : public MixerCore {
 public:
  static constexpr size_t kMaxInputs = 70;
  static constexpr int32_t kBuses = 3;

  ThreeBusMixer() : MixerCore(kMaxInputs, kBuses) {}

  // Node's single output is bus 0.
  void Connect(ProcessingObject* output) override { ConnectBus(0, output); }
  // FXRACK_INVALID_ARGUMENT for a bus outside 0..2.
  int32_t ConnectBus(int32_t bus, ProcessingObject* output);
  void ForEachOutput(const std::function<void(const Node*)>& visit) const override {
    for (const auto& output : outputs_) {
      if (const ProcessingObject* o = output.load(std::memory_order_acquire)) visit(o);
    }
  }
  int32_t SetInput(int32_t index, float send0, float send1, float send2, float pan);
  // The input's bus-0 peak `age` blocks ago x 32768, truncated; 0 when out of range.
  int32_t Level(int32_t index, int32_t age);

 protected:
  ProcessingObject* BlockSizeSource() const override;
  int32_t PushBlock(std::vector<Bus>& buses, int32_t frames) override;
  void OnDelivered(MixerInput& input, int32_t frames, const float* buffer) override;

 private:
  std::array<std::atomic<ProcessingObject*>, kBuses> outputs_{};
};

}  // namespace velmora::fxrack

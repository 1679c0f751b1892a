// The summing mixer: up to 50 inputs, each with a level and a pan, summed block by block
// into one flow.
#pragma once

#include "mixers/mixer_core.h"

namespace velmora::fxrack {

class Mixer : public MixerCore {
 public:
  static constexpr size_t kMaxInputs = 50;

  Mixer() : MixerCore(kMaxInputs, 1) {}
  ~Mixer() override { Clear(); }

  // FXRACK_INVALID_ARGUMENT for an input that does not exist.
  int32_t SetInput(int32_t index, float level, float pan);

 protected:
  ProcessingObject* BlockSizeSource() const override { return next(); }
  int32_t PushBlock(std::vector<Bus>& buses, int32_t frames) override;
};

}  // namespace velmora::fxrack

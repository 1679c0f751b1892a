// Resonator: a two-pole resonant band-pass per channel.
#pragma once

#include "core/effect.h"

namespace velmora::sonabus {

class Resonator : public Effect {
 public:
  Param centreHz{440};
  Param bandwidthHz{100};
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;

 protected:
  void ResetHistory() override { y1_[0] = y1_[1] = y2_[0] = y2_[1] = 0.0f; }

 private:
  float y1_[2] = {0.0f, 0.0f};
  float y2_[2] = {0.0f, 0.0f};
};

}  // namespace velmora::sonabus

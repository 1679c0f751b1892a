// Panner: attenuates one channel by the pan in thousandths (-1000 left .. 1000 right).
#pragma once

#include "core/effect.h"

namespace velmora::sonabus {

class Panner : public Effect {
 public:
  Param pan{0};
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;

  // Gains of the left and right channel for a pan value (the Mixer uses the same rule).
  static double LeftGain(int32_t pan) { return pan > 0 ? 1.0 - pan / 1000.0 : 1.0; }
  static double RightGain(int32_t pan) { return pan < 0 ? 1.0 + pan / 1000.0 : 1.0; }
};

}  // namespace velmora::sonabus

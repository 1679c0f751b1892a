// Tremolo: a periodic gain per channel (sine, square or triangle).
#pragma once

#include "core/effect.h"

namespace velmora::sonabus {

class Tremolo : public Effect {
 public:
  Param depthLeft{0}, depthRight{0};          // per cent
  Param rateLeft{0}, rateRight{0};            // tenths of a hertz
  Param waveformLeft{0}, waveformRight{0};    // 0 sine, 1 square, 2 triangle

  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
  // The gain of one channel at phase counter p.
  static double Gain(int32_t waveform, int32_t depth, int32_t rate, uint32_t p);

 protected:
  void ResetHistory() override { phase_ = 0; }

 private:
  uint32_t phase_ = 0;
};

}  // namespace velmora::sonabus

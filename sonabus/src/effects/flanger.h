// Flanger: mixes the input with a copy whose delay sweeps sinusoidally.
#pragma once

#include "core/effect.h"
#include "dsp/ring.h"

namespace velmora::sonabus {

class Flanger : public Effect {
 public:
  Param baseDelay{30};   // tenths of a millisecond
  Param dryLevel{50};    // per cent
  Param wetLevel{50};    // per cent
  Param sweepDepth{5};   // tenths of a millisecond
  Param sweepRate{2};    // tenths of a hertz
  Param feedback{0};

  Flanger() { ResetPositions(); }
  bool Connect(SampleSource* source) override;
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;

 protected:
  void ResetHistory() override;

 private:
  static constexpr uint32_t kPhaseWrap = 882000;
  void ResetPositions();

  FrameRing ring_;
  uint32_t tapBase_ = 0, write_ = FrameRing::kStartWrite, phase_ = 0;
  bool ended_ = false;
  int32_t appliedBase_ = 0, appliedRate_ = 0, appliedDepth_ = 0;
};

}  // namespace velmora::sonabus

// Delay: a stereo echo with feedback on a 3-second ring; the echoes keep sounding after
// the source has ended.
#pragma once

#include "core/effect.h"
#include "dsp/ring.h"

namespace velmora::sonabus {

class Delay : public Effect {
 public:
  Param leftMs{300}, rightMs{200};
  Param feedbackLeft{70}, feedbackRight{70};  // per cent
  Param tapLevelLeft{90}, tapLevelRight{90};  // per cent
  Param dryLevelLeft{100}, dryLevelRight{100};

  Delay() { ResetPositions(); }
  bool Connect(SampleSource* source) override;
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;

 protected:
  void ResetHistory() override;

 private:
  // Derives the tap positions from the delay times and puts the write position back.
  void ResetPositions();

  FrameRing ring_;
  uint32_t leftTap_ = 0, rightTap_ = 0, write_ = FrameRing::kStartWrite;
  // How far each tap trails the write position; the tail ends when one reaches it.
  int64_t leftLag_ = 0, rightLag_ = 0;
  bool ended_ = false;
  int32_t appliedLeftMs_ = 0, appliedRightMs_ = 0;
};

}  // namespace velmora::sonabus

// Hall: a reverberator of four parallel feedback combs and two allpasses in series,
// behind a damping low-pass.
#pragma once

#include <array>
#include <vector>

#include "core/effect.h"

namespace velmora::sonabus {

class Hall : public Effect {
 public:
  Param level1{0};      // dry, per cent
  Param level2{0};      // reverberation, per cent
  Param roomSize{1000};  // thousandths of a second of reverberation time
  Param highDamping{1000};  // thousandths

  Hall() { SetUp(); }
  bool Connect(SampleSource* source) override;
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;

 protected:
  void ResetHistory() override { SetUp(); }

 private:
  static constexpr int kLines = 6;
  static constexpr int kFirstCell = 3;
  struct Line {
    std::vector<float> cells;
    int index = kFirstCell;
    float gain = 0.0f;
  };
  struct Channel {
    std::array<float, 7> history{};
    std::array<Line, kLines> lines;
  };

  // Clears the memory and derives lengths and gains from the room size.
  void SetUp();
  int16_t ProcessSample(Channel& channel, int16_t x, float damping, double dry, double wet);

  std::array<Channel, 2> channels_;
  int32_t appliedRoomSize_ = 0;
};

}  // namespace velmora::sonabus

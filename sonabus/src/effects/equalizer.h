// Equalizer: a sum of band-pass bands per channel over a half-level direct path.
#pragma once

#include "core/effect.h"
#include "dsp/band_filter.h"

namespace velmora::sonabus {

class Equalizer : public Effect {
 public:
  static constexpr double kHalfRate = 22050.0;
  static constexpr int32_t kDirectPercent = 50;

  void Add(int32_t lowHz, int32_t highHz, int32_t gainPercent);
  void Clear();
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;

 protected:
  void ResetHistory() override {
    left_.ClearHistory();
    right_.ClearHistory();
  }

 private:
  BandFilter left_;
  BandFilter right_;
};

}  // namespace velmora::sonabus

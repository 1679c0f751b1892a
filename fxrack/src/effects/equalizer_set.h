// Three-band equaliser: a low shelf-like band (one-pole low-pass), a mid band
// (state-variable band-pass with a width) and a high band (one-pole high-pass), all run
// at four times the sample rate. Each band's level in dB is kept as the linear gain
// minus 1, and the bands are added to the dry signal; a cut of the mid band instead
// fades the mid region out between a low-pass below it and a high-pass above it.
// All three levels at 0 dB leave the signal untouched.
#pragma once

#include <array>

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class EqualizerSet : public ProcessingObject {
 public:
  void SetBands(float lowHz, float midHz, float highHz, float lowWidth, float midWidth,
                float highWidth);
  void SetLevels(float lowDb, float midDb, float highDb);
  float LowLevel() const { return lowLevel_; }
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  struct ChannelState {
    float low = 0;      // low band's low-pass
    float highLow = 0;  // the low-pass whose difference from the input is the high band
    float svfLow = 0, svfBand = 0;
    float cutLow = 0;      // mid cut: low-pass below the band
    float cutHighLow = 0;  // mid cut: low-pass whose difference is the high-pass above it
  };

  FloatParam lowHz_{120.0f};
  FloatParam midHz_{4000.0f};
  FloatParam highHz_{12000.0f};
  FloatParam lowWidth_{1.5f};  // kept for the setter; the low and high bands have no width
  FloatParam midWidth_{1.5f};
  FloatParam highWidth_{1.5f};
  FloatParam lowLevel_{0.0f};
  FloatParam midLevel_{0.0f};
  FloatParam highLevel_{0.0f};
  std::array<ChannelState, 2> channels_;
};

}  // namespace velmora::fxrack

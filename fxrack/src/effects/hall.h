// Hall reverb: per channel four parallel feedback combs (29.7, 37.1, 41.1, 43.7 ms) whose
// decay follows the reverb time, two allpasses (5.0 and 1.7 ms), the dry and wet mix,
// and a gentle high-frequency damping stage.
//
// A new reverb time is applied by the processing thread at its next block (gains worked
// out again, lines cleared), so a setter never changes memory that is being read. Until
// a nonzero reverb time has been set, blocks pass untouched.
#pragma once

#include <array>
#include <vector>

#include "core/node.h"
#include "core/param.h"

namespace velmora::fxrack {

class Hall : public ProcessingObject {
 public:
  static constexpr std::array<double, 6> kLineMs = {29.7, 37.1, 41.1, 43.7, 5.0, 1.7};
  static constexpr float kAllpassGain = 0.7f;

  Hall();
  void SetParam(int32_t reverbMs, float dry, float wet) {
    dry_ = dry;
    wet_ = wet;
    reverbMs_ = reverbMs;
  }
  // Samples line `line` holds: truncate(t * 44100 - 2.5) - 3 for its time t.
  static size_t LineLength(size_t line);
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  struct Line {
    std::vector<float> memory;
    size_t index = 0;
  };
  struct ChannelState {
    std::array<Line, 6> lines;
    float previous = 0;  // last value into the damping stage
    float smooth = 0;    // the damping stage's state
  };
  void ApplyReverbTime(int32_t reverbMs);
  float Reverberate(ChannelState& channel, float x, float dry, float wet) const;

  IntParam reverbMs_{0};
  FloatParam dry_{1.0f};
  FloatParam wet_{0.0f};
  int32_t appliedMs_ = 0;
  bool configured_ = false;
  std::array<float, 4> combGains_{};
  std::array<ChannelState, 2> channels_;
};

}  // namespace velmora::fxrack

// The memory of Delay and StereoDelay: a ring of interleaved stereo floats with room for
// a delay of two seconds. Each sample is stored, the sample `delay` frames older is added
// to the output at `mix` and fed back into the stored sample at `feedback`.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::fxrack {

class EchoRing {
 public:
  static constexpr int32_t kMaxDelayFrames = 88200;

  struct Channel {
    int32_t delayFrames;  // limited to 0 .. kMaxDelayFrames
    float mix;
    float feedback;
  };

  EchoRing();
  // Works `frames` interleaved frames in place with the left and right settings.
  void Run(float* buffer, int32_t frames, const Channel& left, const Channel& right);

 private:
  std::vector<float> ring_;
  int64_t index_ = 0;  // ring position of the next left sample
};

}  // namespace velmora::fxrack

#include "effects/echo_ring.h"

#include <algorithm>

namespace velmora::fxrack {

// Two floats more than two seconds of stereo, so that the longest delay reads the oldest
// pair rather than the one just written.
EchoRing::EchoRing() : ring_(2 * (static_cast<size_t>(kMaxDelayFrames) + 1), 0.0f) {}

void EchoRing::Run(float* buffer, int32_t frames, const Channel& left, const Channel& right) {
  const int64_t size = static_cast<int64_t>(ring_.size());
  const Channel* channels[2] = {&left, &right};
  int64_t back[2];
  for (int c = 0; c < 2; ++c)
    back[c] = 2 * static_cast<int64_t>(std::clamp(channels[c]->delayFrames, 0, kMaxDelayFrames));
  float* ring = ring_.data();
  for (int64_t f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      const int64_t at = index_ + c;
      int64_t from = at - back[c];
      if (from < 0) from += size;
      float& x = buffer[2 * f + c];
      ring[at] = x;
      const float delayed = ring[from];
      x = delayed * channels[c]->mix + x;
      ring[at] += delayed * channels[c]->feedback;
    }
    index_ += 2;
    if (index_ >= size) index_ = 0;
  }
}

}  // namespace velmora::fxrack

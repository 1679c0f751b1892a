/*
 * Runs a band-pass filter on each sample, whose centre and gain follow a slow envelope of that
 * channel. The coefficients are computed again for every sample from the current envelope and
 * parameters. The filter state lives in one static set that every instance shares, and the whole
 * block is worked while holding its mutex.
 */
#include "effects/auto_wah.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

namespace velmora::fxrack {
namespace {

struct WahChannel {
  float envelope = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  float b0 = 0, a1 = 0, a2 = 0;
};

struct WahState {
  std::mutex mutex;
  std::array<WahChannel, 2> channels;
};

WahState& SharedWah() {
  static WahState state;
  return state;
}

}  // namespace

int32_t AutoWah::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  const float maxHz = maxHz_;
  const float q = q_;
  constexpr float kRadiansPerHz = 2.0f * std::numbers::pi_v<float> / 44100.0f;
  WahState& state = SharedWah();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    for (int32_t i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) {
        WahChannel& w = state.channels[static_cast<size_t>(c)];
        float& sample = buffer[2 * i + c];
        const float x = sample;
        // This is a one-pole envelope follower. A steady input of amplitude 1 settles at 0.002 /
        // 0.001 = 2, so the envelope can exceed 1 and push the centre to the maxHz clamp.
        w.envelope = std::fabs(x) * 0.002f + w.envelope * 0.999f;
        float centre = w.envelope * w.envelope * maxHz;
        centre = std::max(centre, 0.1f * maxHz);
        centre = std::min(centre, maxHz);
        // The gain ranges from 10^0 = 1 in silence to 10^2 = 100 at an envelope that has settled
        // at 2.
        const float gain = std::pow(10.0f, w.envelope);
        const float omega = kRadiansPerHz * centre;
        const float alpha = std::sin(omega) / (2.0f * q);
        w.b0 = gain * alpha / (1.0f + alpha);
        w.a1 = -2.0f * std::cos(omega) / (1.0f + alpha);
        w.a2 = (1.0f - alpha) / (1.0f + alpha);
        // The numerator has b1 = 0 and b2 = -b0, which puts zeros at DC and Nyquist; the history
        // is shifted only after y has been computed.
        const float y = w.b0 * (x - w.x2) - w.a1 * w.y1 - w.a2 * w.y2;
        w.x2 = w.x1;
        w.x1 = x;
        w.y2 = w.y1;
        w.y1 = y;
        sample = y;
      }
    }
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

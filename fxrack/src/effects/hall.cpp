/*
 * Runs the hall reverb on interleaved stereo blocks. Process first applies any new reverb time,
 * which works out the comb gains again and clears every line. Once a nonzero time has been seen,
 * it sends each sample through Reverberate with its channel's own lines and damping state; the two
 * channels share only the gains.
 */
#include "effects/hall.h"

#include <algorithm>
#include <cmath>

namespace velmora::fxrack {

// Example: 29.7 ms gives trunc(1309.77 - 2.5) - 3 = 1304 samples; 1.7 ms gives 69.
size_t Hall::LineLength(size_t line) {
  return static_cast<size_t>(std::trunc(kLineMs[line] * 0.001 * 44100 - 2.5)) - 3;
}

Hall::Hall() {
  for (ChannelState& channel : channels_) {
    for (size_t i = 0; i < channel.lines.size(); ++i)
      channel.lines[i].memory.assign(LineLength(i), 0.0f);
  }
}

void Hall::ApplyReverbTime(int32_t reverbMs) {
  appliedMs_ = reverbMs;
  // Stays true once any nonzero time has arrived, even if the time later returns to 0.
  configured_ = configured_ || reverbMs != 0;
  // Example: at 1000 ms the 29.7 ms comb gets 0.001^0.0297, about 0.81.
  for (size_t i = 0; i < combGains_.size(); ++i) {
    // 0.001^(t / T): a comb's echoes fall by 60 dB over the reverb time. A time of 0 or
    // below leaves the combs without feedback.
    combGains_[i] = reverbMs > 0
                        ? static_cast<float>(std::pow(0.001, kLineMs[i] / reverbMs))
                        : 0.0f;
  }
  // Every line is emptied so echoes built with the former gains do not ring on.
  for (ChannelState& channel : channels_) {
    for (Line& line : channel.lines) {
      std::fill(line.memory.begin(), line.memory.end(), 0.0f);
      line.index = 0;
    }
  }
}

float Hall::Reverberate(ChannelState& channel, float x, float dry, float wet) const {
  auto advance = [](Line& line) {
    if (++line.index == line.memory.size()) line.index = 0;
  };
  float combs = 0;
  // Each comb returns the sample written one line length ago and stores that, scaled by its gain,
  // plus the new input; the four outputs are summed.
  for (size_t i = 0; i < 4; ++i) {
    Line& line = channel.lines[i];
    float& slot = line.memory[line.index];
    const float delayed = slot;
    slot = combGains_[i] * delayed + x;
    combs += delayed;
    advance(line);
  }
  auto allpass = [&](Line& line, float in) {
    float& slot = line.memory[line.index];
    const float old = slot;
    const float stored = in + kAllpassGain * old;
    slot = stored;
    advance(line);
    return old - kAllpassGain * stored;
  };
  // The comb sum passes the 5.0 ms allpass, is scaled by a quarter, then passes the 1.7 ms
  // allpass.
  const float reverb = allpass(channel.lines[5], allpass(channel.lines[4], combs) * 0.25f);
  const float value = dry * x + wet * reverb;
  const float step = (value - channel.previous) * 0.25f;
  channel.previous = value;
  // smooth gathers a quarter of the change since the last value four times per sample, leaking
  // part of itself each time; subtracting half of it takes off part of the fast changes.
  for (int i = 0; i < 4; ++i) channel.smooth += step - 0.35618964f * channel.smooth;
  return value - 0.5f * channel.smooth;
}

int32_t Hall::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  // Read once so that the comparison and ApplyReverbTime see the same value.
  const int32_t reverbMs = reverbMs_;
  if (reverbMs != appliedMs_) ApplyReverbTime(reverbMs);
  if (configured_) {
    const float dry = dry_;
    const float wet = wet_;
    for (int32_t i = 0; i < frames; ++i) {
      buffer[2 * i] = Reverberate(channels_[0], buffer[2 * i], dry, wet);
      buffer[2 * i + 1] = Reverberate(channels_[1], buffer[2 * i + 1], dry, wet);
    }
  }
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

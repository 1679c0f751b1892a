/*
 * Generates interleaved 16-bit test signals and measures them back, on a scale where 1.0 is full
 * scale. The generators compute each value as a double and pass it through ToSample, which scales
 * by 32767, rounds and clamps. The measurements walk one channel by starting at its index and
 * stepping by the channel count, and they divide by 32768. Every generator is deterministic, Noise
 * through its seed, so tests can compare outputs exactly.
 */
#include "testsupport/signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace testsupport {

namespace {

int16_t ToSample(double v) {
  const double scaled = std::round(v * 32767.0);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace

std::vector<int16_t> Tone(double frequencyHz, uint32_t rate, uint16_t channels,
                          size_t frames, double amplitude) {
  std::vector<int16_t> out(frames * channels);
  // Phase advance per frame in radians: 1000 Hz at 44100 Hz is about 0.1425, so one cycle spans
  // 44.1 frames.
  const double step = 2.0 * std::numbers::pi * frequencyHz / rate;
  for (size_t i = 0; i < frames; ++i) {
    const int16_t s = ToSample(amplitude * std::sin(step * static_cast<double>(i)));
    for (uint16_t c = 0; c < channels; ++c) out[i * channels + c] = s;
  }
  return out;
}

std::vector<int16_t> StereoTones(double leftHz, double rightHz, uint32_t rate, size_t frames,
                                 double amplitude) {
  std::vector<int16_t> out(frames * 2);
  const double stepL = 2.0 * std::numbers::pi * leftHz / rate;
  const double stepR = 2.0 * std::numbers::pi * rightHz / rate;
  for (size_t i = 0; i < frames; ++i) {
    out[2 * i] = ToSample(amplitude * std::sin(stepL * static_cast<double>(i)));
    out[2 * i + 1] = ToSample(amplitude * std::sin(stepR * static_cast<double>(i)));
  }
  return out;
}

std::vector<int16_t> Noise(uint32_t seed, uint16_t channels, size_t frames, double amplitude) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> dist(-amplitude, amplitude);
  std::vector<int16_t> out(frames * channels);
  for (int16_t& s : out) s = ToSample(dist(engine));
  return out;
}

std::vector<int16_t> Silence(uint16_t channels, size_t frames) {
  return std::vector<int16_t>(frames * channels, 0);
}

std::vector<int16_t> ClickTrain(uint16_t channels, size_t frames, size_t period,
                                double amplitude) {
  std::vector<int16_t> out(frames * channels, 0);
  // Impulses land on frames 0, period, 2*period and so on, so 1000 frames with period 100 give 10
  // clicks per channel.
  for (size_t i = 0; i < frames; i += period) {
    for (uint16_t c = 0; c < channels; ++c) out[i * channels + c] = ToSample(amplitude);
  }
  return out;
}

double Rms(const std::vector<int16_t>& samples, uint16_t channels, uint16_t channel) {
  double sum = 0;
  size_t n = 0;
  // n counts the frames visited. An empty vector, or a channel index past the data, leaves n at 0
  // and returns 0.
  for (size_t i = channel; i < samples.size(); i += channels, ++n) {
    const double v = samples[i] / 32768.0;
    sum += v * v;
  }
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

int PeakAbs(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

double ToneAmplitude(const std::vector<int16_t>& samples, uint16_t channels, uint16_t channel,
                     uint32_t rate, double frequencyHz) {
  // Correlates the channel with a cosine and a sine at the target frequency. For a sine of
  // amplitude A spanning whole cycles, the sums have magnitude A*n/2, so doubling and dividing by
  // n gives back A.
  const double w = 2.0 * std::numbers::pi * frequencyHz / rate;
  double re = 0, im = 0;
  size_t n = 0;
  for (size_t i = channel; i < samples.size(); i += channels, ++n) {
    const double v = samples[i] / 32768.0;
    re += v * std::cos(w * static_cast<double>(n));
    im -= v * std::sin(w * static_cast<double>(n));
  }
  return n ? 2.0 * std::hypot(re, im) / static_cast<double>(n) : 0.0;
}

double EstimateFrequency(const std::vector<int16_t>& samples, uint16_t channels,
                         uint16_t channel, uint32_t rate) {
  // Rising zero crossings located to a fraction of a sample by linear interpolation.
  double first = -1, last = -1;
  size_t crossings = 0;
  int16_t prev = 0;
  size_t frame = 0;
  for (size_t i = channel; i < samples.size(); i += channels, ++frame) {
    const int16_t cur = samples[i];
    if (frame > 0 && prev < 0 && cur >= 0) {
      // For example, prev -100 and cur 300 place the crossing 0.25 past frame - 1.
      const double at = static_cast<double>(frame - 1) +
                        static_cast<double>(-prev) / static_cast<double>(cur - prev);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
    prev = cur;
  }
  if (crossings < 2) return 0.0;
  // There are crossings - 1 whole periods between the first and last crossing. Crossings 44.1
  // frames apart at 44100 Hz give 44100 / 44.1 = 1000 Hz.
  return static_cast<double>(crossings - 1) * rate / (last - first);
}

double ToDecibels(double ratio) { return 20.0 * std::log10(ratio); }

Difference Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  Difference d;
  d.compared = std::min(a.size(), b.size());
  double sum = 0;
  for (size_t i = 0; i < d.compared; ++i) {
    const int diff = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    // Only the first differing index is kept. SIZE_MAX remains when the compared prefixes match,
    // including when either input is empty.
    if (diff != 0 && d.firstMismatch == SIZE_MAX) d.firstMismatch = i;
    d.maxAbs = std::max(d.maxAbs, diff);
    const double f = diff / 32768.0;
    sum += f * f;
  }
  d.rms = d.compared ? std::sqrt(sum / static_cast<double>(d.compared)) : 0.0;
  return d;
}

}  // namespace testsupport

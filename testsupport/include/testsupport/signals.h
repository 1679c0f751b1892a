// Test signals and the measurements that check them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// Interleaved 16-bit samples; amplitude is a fraction of full scale (0..1), and every
// channel carries the same signal unless a per-channel frequency list is given.
std::vector<int16_t> Tone(double frequencyHz, uint32_t rate, uint16_t channels,
                          size_t frames, double amplitude = 0.5);
std::vector<int16_t> StereoTones(double leftHz, double rightHz, uint32_t rate,
                                 size_t frames, double amplitude = 0.5);
// Uniform white noise, reproducible from the seed.
std::vector<int16_t> Noise(uint32_t seed, uint16_t channels, size_t frames,
                           double amplitude = 0.5);
std::vector<int16_t> Silence(uint16_t channels, size_t frames);
// A single-sample impulse every `period` frames (short-block material for encoders).
std::vector<int16_t> ClickTrain(uint16_t channels, size_t frames, size_t period,
                                double amplitude = 0.9);

// Measurements on one channel of interleaved samples, as a fraction of full scale.
double Rms(const std::vector<int16_t>& samples, uint16_t channels, uint16_t channel);
int PeakAbs(const std::vector<int16_t>& samples);
// Amplitude of the component at frequencyHz (Goertzel over the whole channel).
double ToneAmplitude(const std::vector<int16_t>& samples, uint16_t channels,
                     uint16_t channel, uint32_t rate, double frequencyHz);
// Frequency estimated from the zero crossings of one channel.
double EstimateFrequency(const std::vector<int16_t>& samples, uint16_t channels,
                         uint16_t channel, uint32_t rate);

double ToDecibels(double ratio);

// Sample-by-sample comparison of two 16-bit streams over their common length.
struct Difference {
  size_t compared = 0;
  int maxAbs = 0;
  double rms = 0;  // fraction of full scale
  size_t firstMismatch = SIZE_MAX;
};
Difference Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b);

}  // namespace testsupport

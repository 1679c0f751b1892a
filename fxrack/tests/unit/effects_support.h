// Helpers of the effect tests: a sink that keeps what reaches it, a fixed block size
// asked from above, tones, and the level of one frequency in a signal.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "core/node.h"

namespace velmora::fxrack::testing {

// The end of a chain under test: asks for `wanted` frames and keeps every frame pushed.
class CaptureSink : public ProcessingObject {
 public:
  explicit CaptureSink(int32_t wanted = 512) : wanted_(wanted) {}
  int32_t Request() override { return wanted_; }
  int32_t Process(int32_t frames, float* buffer) override {
    frames_.insert(frames_.end(), buffer, buffer + 2 * frames);
    blocks_.push_back(frames);
    return frames;
  }
  void SetWanted(int32_t wanted) { wanted_ = wanted; }
  // Interleaved stereo frames received so far.
  const std::vector<float>& frames() const { return frames_; }
  const std::vector<int32_t>& blocks() const { return blocks_; }
  std::vector<float> Channel(int channel) const {
    std::vector<float> out;
    for (size_t i = static_cast<size_t>(channel); i < frames_.size(); i += 2)
      out.push_back(frames_[i]);
    return out;
  }
  void Clear() {
    frames_.clear();
    blocks_.clear();
  }

 private:
  int32_t wanted_;
  std::vector<float> frames_;
  std::vector<int32_t> blocks_;
};

// Pushes interleaved `signal` through `effect` in blocks of `block` frames (the last one
// shorter), as a source's thread does.
inline void PushInBlocks(ProcessingObject& effect, const std::vector<float>& signal,
                         size_t block) {
  const size_t frames = signal.size() / 2;
  std::vector<float> buffer;
  for (size_t at = 0; at < frames; at += block) {
    const size_t n = std::min(block, frames - at);
    buffer.assign(signal.begin() + static_cast<std::ptrdiff_t>(2 * at),
                  signal.begin() + static_cast<std::ptrdiff_t>(2 * (at + n)));
    effect.Request();
    effect.Process(static_cast<int32_t>(n), buffer.data());
  }
}

// `frames` stereo frames of a sine of `hz` at `level` in both channels.
inline std::vector<float> StereoTone(double hz, size_t frames, double level = 0.5) {
  std::vector<float> out(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const float v = static_cast<float>(
        level * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 44100.0));
    out[2 * i] = out[2 * i + 1] = v;
  }
  return out;
}

// Amplitude of the component at `hz` in samples [from, to) of `x` (a single-bin DFT,
// Hann-weighted so that neighbouring components do not leak in).
inline double AmplitudeAt(const std::vector<float>& x, double hz, size_t from, size_t to) {
  double re = 0, im = 0, weight = 0;
  const double count = static_cast<double>(to - from);
  for (size_t i = from; i < to; ++i) {
    const double w =
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i - from) / count);
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / 44100.0;
    re += w * x[i] * std::cos(phase);
    im += w * x[i] * std::sin(phase);
    weight += w;
  }
  return 2 * std::hypot(re, im) / weight;
}

inline double Decibels(double ratio) { return 20 * std::log10(ratio); }

inline std::vector<float> Noise(size_t frames, float level = 0.9f, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> dist(-level, level);
  std::vector<float> out(2 * frames);
  for (float& v : out) v = dist(random);
  return out;
}

// Runs `input` through `effect` in blocks of 100 frames and returns what came out.
inline std::vector<float> RunEffect(ProcessingObject& effect, const std::vector<float>& input,
                       size_t block = 100) {
  CaptureSink sink;
  effect.Connect(&sink);
  PushInBlocks(effect, input, block);
  effect.Connect(nullptr);
  return sink.frames();
}

// Compares frame by frame with `expected(frame, left, right, &outLeft, &outRight)`.
inline void ExpectFrames(const std::vector<float>& input, const std::vector<float>& output,
                  const std::function<void(size_t, float, float, double*, double*)>& expected,
                  double tolerance, const std::string& label) {
  ASSERT_EQ(output.size(), input.size()) << label;
  for (size_t i = 0; i < input.size() / 2; ++i) {
    double left = 0, right = 0;
    expected(i, input[2 * i], input[2 * i + 1], &left, &right);
    ASSERT_NEAR(output[2 * i], left, tolerance) << label << ", frame " << i << " left";
    ASSERT_NEAR(output[2 * i + 1], right, tolerance) << label << ", frame " << i << " right";
  }
}

}  // namespace velmora::fxrack::testing

// Linear-phase 32-band graphic equaliser: the 32 band gains (16 Hz .. 20 kHz, linear) are
// drawn as a straight-line response over 2048 frequency bins, given the phase of a
// 400-sample delay and turned into 800 FIR taps by a 4096-point inverse real FFT. Each
// channel runs through its own FIR; the output is the input delayed by 400 frames and
// shaped by the response.
//
// A setter designs the new taps on the caller's thread; the processing thread takes them
// over at its next block, so taps never change in the middle of a block.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "core/node.h"
#include "effects/fast_fir_filter.h"

namespace velmora::fxrack {

class ThirtyTwoBandEqualizer : public ProcessingObject {
 public:
  static constexpr size_t kBands = 32;
  static constexpr size_t kTaps = 800;
  static constexpr size_t kTransform = 4096;
  static constexpr size_t kDelay = 400;
  static constexpr std::array<float, kBands> kBandHz = {
      16,   20,   25,   31,   40,   50,   63,   80,    100,   125,   160,
      200,  250,  315,  400,  500,  630,  800,  1000,  1250,  1600,  2000,
      2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

  ThirtyTwoBandEqualizer();
  ~ThirtyTwoBandEqualizer() override;

  void SetGains(const std::array<float, kBands>& gains);
  // The taps the filters use (after the next block) or will use.
  std::vector<float> DesignedTaps() const;
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  void Design(const std::array<float, kBands>& gains);

  mutable std::mutex designMutex_;  // the transform's arrays and the pending taps
  float* spectrum_ = nullptr;       // kTransform / 2 + 1 complex values, interleaved
  float* impulse_ = nullptr;        // kTransform reals
  void* inverse_ = nullptr;
  std::vector<float> pendingTaps_;
  std::atomic<bool> tapsPending_{false};

  FastFirFilter left_;
  FastFirFilter right_;
  std::vector<float> leftSamples_;
  std::vector<float> rightSamples_;
};

}  // namespace velmora::fxrack

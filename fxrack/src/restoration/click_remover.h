// Finds short clicks in the flow and bridges them with a straight line. Works on
// 8192-frame windows of 16-bit working samples (internal value x 30000): a mono detection
// signal is differentiated and smoothed, places where its ten-frame rise jumps above the
// threshold for 2 to 99 frames are marked as clicks, and marked stretches are redrawn
// in both channels. With `automatic` set, the threshold follows an estimate made from
// level counters that accumulate over the object's whole life.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/param.h"
#include "restoration/block_pipeline.h"

namespace velmora::fxrack {

// Marks clicks in a detection signal: a run of values above `threshold` that is 2 to 99
// values long becomes click marks (32000) when its integer mean is at least 1001, else
// 0; shorter and longer runs keep their values. Then lone marks and stretches of more
// than 100 marks are cleared. Returns the marks that stay.
int32_t MarkClickRuns(std::span<int32_t> s, float threshold);

class ClickRemover : public BlockPipeline {
 public:
  static constexpr int32_t kWindowFrames = 8192;
  static constexpr float kWorkingScale = 30000.0f;
  static constexpr int kLevelCount = 22;
  static constexpr int32_t kClickMark = 32000;

  ClickRemover();

  void SetParams(float threshold, int32_t automatic) {
    threshold_ = threshold;
    automatic_ = automatic;
  }
  float threshold() const { return threshold_; }
  int32_t automatic() const { return automatic_; }
  // Counts of rises through each level, summed over all windows so far.
  const std::array<int64_t, kLevelCount>& levelCounters() const { return counters_; }
  // Click marks set in the last window (after lone marks and long stretches are cleared).
  int32_t marksInLastWindow() const { return marksInLastWindow_; }

 protected:
  void TreatWindow(float* window) override;

 private:
  void BuildDetectionSignal();
  void CountLevels();
  int32_t EstimateThreshold() const;
  void RepairClicks();

  FloatParam threshold_{0.5f};
  IntParam automatic_{1};
  std::array<int32_t, kLevelCount> levels_{};
  std::array<int64_t, kLevelCount> counters_{};
  std::vector<int32_t> left_, right_;  // the window's channels as working samples
  std::vector<int32_t> mono_, rise_, detect_;
  int32_t marksInLastWindow_ = 0;
};

}  // namespace velmora::fxrack

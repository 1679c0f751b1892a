/*
 * Removes clicks window by window. Both channels become 16-bit working integers, and their mean
 * yields a detection signal of how much the sample-to-sample rise changes over 10 samples.
 * Crossings of each level are added to counters_, which give an estimated threshold that the
 * automatic mode follows. Runs above the threshold are replaced with kClickMark, and each marked
 * run is bridged by a straight line in both channels.
 */
#include "restoration/click_remover.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::fxrack {
namespace {

constexpr int32_t kW = ClickRemover::kWindowFrames;
constexpr int32_t kLevelBase = 300;
constexpr double kLevelStep = 1.2;
// Rises counted in one window before the estimate trusts a level: W x 0.03662109375.
constexpr int64_t kCountLimit = 300;
constexpr int32_t kLongestClick = 100;
constexpr int32_t kQuietRunMean = 1001;
constexpr int32_t kClickMark = ClickRemover::kClickMark;

// Internal value to a 16-bit working sample. Values beyond what 16 bits hold after
// scaling (about ±1.0922), infinities included, are held at the ends of the range; a
// value that is not a number is taken as silence.
int32_t ToWorking(float v) {
  const float scaled = std::trunc(v * ClickRemover::kWorkingScale);
  if (std::isnan(scaled)) return 0;
  return static_cast<int32_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Where a value is lower than both neighbours it becomes their mean.
void FillLocalMinima(std::vector<int32_t>& v, int32_t from, int32_t to) {
  from = std::max(from, 1);
  to = std::min(to, static_cast<int32_t>(v.size()) - 2);
  for (int32_t i = from; i <= to; ++i) {
    // A changed value is the left neighbour of the next test: 10, 2, 8, 3, 9 becomes 10, 9, 8, 8,
    // 9.
    if (v[i - 1] > v[i] && v[i] < v[i + 1]) v[i] = (v[i - 1] + v[i + 1]) / 2;
  }
}

}  // namespace

ClickRemover::ClickRemover()
    : BlockPipeline(kWindowFrames),
      left_(kW),
      right_(kW),
      mono_(kW),
      rise_(kW),
      detect_(kW) {
  int32_t level = kLevelBase;
  for (int32_t& l : levels_) {
    l = level;
    level = level * 6 / 5;  // trunc(level x 1.2), exactly
  }
}

void ClickRemover::TreatWindow(float* window) {
  for (int32_t i = 0; i < kW; ++i) {
    left_[i] = ToWorking(window[2 * i]);
    right_[i] = ToWorking(window[2 * i + 1]);
  }
  BuildDetectionSignal();
  CountLevels();
  float threshold = threshold_;
  if (automatic_) {
    // The threshold moves a tenth of the way to the estimate each window: 1000 with an estimate of
    // 500 becomes 950.
    threshold -= (threshold - static_cast<float>(EstimateThreshold())) * 0.1f;
    threshold_ = threshold;
  }
  marksInLastWindow_ = MarkClickRuns(detect_, threshold);
  RepairClicks();
  for (int32_t i = 0; i < kW; ++i) {
    window[2 * i] = static_cast<float>(left_[i]) / kWorkingScale;
    window[2 * i + 1] = static_cast<float>(right_[i]) / kWorkingScale;
  }
}

void ClickRemover::BuildDetectionSignal() {
  std::vector<int32_t>& m = mono_;
  for (int32_t i = 0; i < kW; ++i) m[i] = (left_[i] + right_[i]) / 2;

  // Single-sample spikes, judged on the differences of the signal before this pass.
  std::vector<int32_t>& before = rise_;
  // rise_ serves as scratch, first as a copy of the mono signal so each spike test sees values no
  // earlier repair has changed, later as the rise signal.
  before = m;
  for (int32_t c = 2; c <= kW - 6; ++c) {
    const int32_t d0 = before[c - 1] - before[c - 2];
    const int32_t d1 = before[c] - before[c - 1];
    const int32_t d2 = before[c + 1] - before[c];
    const int32_t d3 = before[c + 2] - before[c + 1];
    if (d0 == 0 || d3 == 0) continue;
    const double r1 = std::trunc(static_cast<double>(d1) / d0);
    const double r2 = std::trunc(static_cast<double>(d2) / d3);
    const bool opposite = (d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0);
    // Ratios are truncated, so each must reach 3: 100, 110, 200, 120, 130 gives d0 10, d1 90, d2
    // -80, d3 10, and the 200 becomes (110 + 120) / 2 = 115.
    if (std::abs(r1) > 2.5 && std::abs(r2) > 2.5 && opposite) m[c] = (m[c - 1] + m[c + 1]) / 2;
  }

  std::vector<int32_t>& e = rise_;
  e[0] = 0;
  for (int32_t i = 1; i < kW; ++i) {
    int32_t v = std::abs(m[i] - m[i - 1]);
    if (v >= 32768) v = 32767;
    if (v < 100) v = 0;
    e[i] = v;
  }
  for (int pass = 0; pass < 4; ++pass) FillLocalMinima(e, 1, kW - 2);
  for (int32_t i = 1; i <= kW - 3; ++i) {
    // Runs left to right on values already changed.
    if (std::abs(e[i + 1] - e[i]) > std::abs(e[i] - e[i - 1])) e[i] = (e[i - 1] + e[i + 1]) / 2;
  }

  std::vector<int32_t>& s = detect_;
  std::fill(s.begin(), s.end(), 0);
  // Each value is stored one place later by the next loop; before the minima are filled, the first
  // 6 and the last 10 values are 0.
  for (int32_t i = 0; i <= kW - 12; ++i) s[i] = std::abs(e[i + 10] - e[i]);
  for (int32_t i = kW - 1; i >= 1; --i) s[i] = s[i - 1];
  std::fill(s.begin(), s.begin() + 6, 0);
  for (int pass = 0; pass < 10; ++pass) FillLocalMinima(s, 1, kW - 2);
}

void ClickRemover::CountLevels() {
  const std::vector<int32_t>& s = detect_;
  for (int j = 0; j < kLevelCount; ++j) {
    const int32_t level = levels_[j];
    for (int32_t i = kW - 1; i >= 1; --i) {
      if (s[i] >= level && s[i - 1] < level) {
        ++counters_[j];
        --i;  // the value below the crossing is not looked at again
      }
    }
  }
}

int32_t ClickRemover::EstimateThreshold() const {
  int64_t c = counters_[kLevelCount - 1];
  int j = kLevelCount - 2;
  for (; j >= 0; --j) {
    // Walking down from the top level, c is the count one level higher; the walk stops at the
    // first level whose count does not exceed c and whose count added to c reaches 300.
    if (counters_[j] <= c && c + counters_[j] >= kCountLimit) break;
    c = counters_[j];
  }
  int found = kLevelCount;
  for (int k = j + 1; k < kLevelCount; ++k) {
    // If no level above qualifies, found stays kLevelCount, one step above the top level.
    if (static_cast<double>(counters_[k]) <= 0.08 * static_cast<double>(c)) {
      found = k;
      break;
    }
  }
  return static_cast<int32_t>(kLevelBase * std::pow(kLevelStep, found));
}

int32_t MarkClickRuns(std::span<int32_t> s, float threshold) {
  const int32_t n = static_cast<int32_t>(s.size());
  int32_t runStart = -1;
  int64_t runSum = 0;
  for (int32_t i = 0; i <= n; ++i) {
    // i reaches n, so a run that touches the end of the window is closed too.
    const bool above = i < n && static_cast<float>(s[i]) > threshold;
    if (above) {
      if (runStart < 0) {
        runStart = i;
        runSum = 0;
      }
      runSum += s[i];
      continue;
    }
    if (runStart < 0) continue;
    const int32_t length = i - runStart;
    if (length >= 2 && length < kLongestClick) {
      // Runs of 2 to 99 values become 0 when their mean is below 1001 and marks otherwise; shorter
      // and longer runs keep their values.
      const int32_t value = runSum / length < kQuietRunMean ? 0 : kClickMark;
      std::fill(s.begin() + runStart, s.begin() + i, value);
    }
    runStart = -1;
  }

  // Lone marks and stretches longer than a click are not clicks.
  int32_t marks = 0;
  for (int32_t i = 0; i < n;) {
    if (s[i] != kClickMark) {
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < n && s[end] == kClickMark) ++end;
    const int32_t length = end - i;
    if (length == 1 || length > kLongestClick) {
      std::fill(s.begin() + i, s.begin() + end, 0);
    } else {
      marks += length;
    }
    i = end;
  }
  return marks;
}

void ClickRemover::RepairClicks() {
  const std::vector<int32_t>& s = detect_;
  for (int32_t start = 0; start < kW;) {
    if (s[start] != kClickMark) {
      ++start;
      continue;
    }
    int32_t i = start;
    while (i < kW && s[i] == kClickMark) ++i;
    const int32_t r = i - start;
    // Stretches too near either end are repaired by the neighbouring window instead.
    if (i <= kW - 2 && i - 2 * r >= 0 && i + r <= kW - 4 && start >= 2) {
      for (std::vector<int32_t>* x : {&left_, &right_}) {
        std::vector<int32_t>& v = *x;
        const double slope = static_cast<double>(v[i] - v[start - 1]) / r;
        for (int32_t k = 0; k < r; ++k) {
          // The line starts at v[start - 2] with the slope from v[start - 1] to v[i]: 100, 110,
          // then 170 after 3 marks give 100, 120, 140.
          const double bridged = std::trunc(v[start - 2] + k * slope);
          v[start + k] = static_cast<int32_t>(std::clamp(bridged, -32768.0, 32767.0));
        }
      }
      // Two passes fill local minima around the bridge, from start - 1 to i + 3 and then from
      // start - 4 to i + 6, kept within 1 to W - 2.
      for (const auto& [from, to] : {std::pair{start - 1, i + 3}, std::pair{start - 4, i + 6}}) {
        for (int32_t j = std::max(from, 1); j <= std::min(to, kW - 2); ++j) {
          for (std::vector<int32_t>* x : {&left_, &right_}) {
            std::vector<int32_t>& v = *x;
            if (v[j - 1] > v[j] && v[j] < v[j + 1]) v[j] = (v[j - 1] + v[j + 1]) / 2;
          }
        }
      }
    }
    start = i;
  }
}

}  // namespace velmora::fxrack

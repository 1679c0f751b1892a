// Spectrum analyser that passes every block on unchanged: the block's first 1024 frames,
// mixed to mono and Blackman-windowed, are transformed; 64 bands of 8 bins each are
// averaged and kept on a 0 .. 1 logarithmic scale (ln(255 x amplitude) / ln 255, at
// least 0) in a history of the last 50 blocks, newest first.
#pragma once

#include <array>
#include <mutex>

#include "core/node.h"

namespace velmora::fxrack {

class SpectrumAnalyser : public ProcessingObject {
 public:
  static constexpr size_t kTransform = 1024;
  static constexpr size_t kBands = 64;
  static constexpr size_t kBinsPerBand = 8;
  static constexpr size_t kHistory = 50;
  using Row = std::array<float, kBands>;

  SpectrumAnalyser();
  ~SpectrumAnalyser() override;

  // Copies history row `row` (0 = newest); false for a row outside 0 .. 49.
  bool CopyRow(int32_t row, float* destination) const;
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  void Analyse(int32_t frames, const float* buffer);

  std::array<float, kTransform> window_{};
  float* samples_ = nullptr;  // kTransform reals
  float* bins_ = nullptr;     // kTransform / 2 + 1 complex values, interleaved
  void* forward_ = nullptr;
  mutable std::mutex historyMutex_;  // rows are read on the caller's thread
  std::array<Row, kHistory> history_{};
};

}  // namespace velmora::fxrack

// Pitch shift that keeps the length: each channel runs through its own spectral frame
// processor (frames of 1024 samples) with the ratio percent / 100.
#pragma once

#include <vector>

#include "core/node.h"
#include "core/param.h"
#include "effects/fft_frame_processor.h"

namespace velmora::fxrack {

class Pitch : public ProcessingObject {
 public:
  static constexpr size_t kFrameSize = 1024;

  Pitch();
  void SetParam(int32_t percent) { percent_ = percent; }
  int32_t Percent() const { return percent_; }

  // A change of the count wanted below restarts both processors, sized for that count.
  int32_t Request() override;
  int32_t Process(int32_t frames, float* buffer) override;

 private:
  IntParam percent_{100};
  int32_t wanted_ = 0;  // the count the processors were last sized for
  SpectralFrameProcessor left_;
  SpectralFrameProcessor right_;
  std::vector<float> leftSamples_;
  std::vector<float> rightSamples_;
};

}  // namespace velmora::fxrack

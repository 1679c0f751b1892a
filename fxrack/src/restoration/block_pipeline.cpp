#include "restoration/block_pipeline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/sample_format.h"
#include "dsp/primitives.h"

namespace fxrack {

BlockPipeline::BlockPipeline(int32_t windowFrames)
    : window_(windowFrames),
      hop_(windowFrames / 2),
      weights_(static_cast<size_t>(windowFrames)),
      previous_(FloatsFor(hop_)),
      analysis_(FloatsFor(windowFrames)),
      overlap_(FloatsFor(hop_)) {
  for (int32_t k = 0; k < window_; ++k) {
    const double s = std::sin((k - 0.5) * std::numbers::pi / window_);
    weights_[static_cast<size_t>(k)] = static_cast<float>(s * s);
  }
}

void BlockPipeline::Refill() {
  std::fill(previous_.begin(), previous_.end(), 0.0f);
  std::fill(overlap_.begin(), overlap_.end(), 0.0f);
  primed_ = false;
  partialHop_ = 0;
}

int32_t BlockPipeline::Request() {
  ProcessingObject* below = next();
  if (!below) return 0;
  lastWanted_ = below->Request();
  return primed_ ? lastWanted_ : lastWanted_ + hop_;
}

int32_t BlockPipeline::Process(int32_t frames, float* buffer) {
  if (!next() || frames <= 0 || !buffer) return PassOn(0, buffer);
  const size_t hopFloats = FloatsFor(hop_);
  float* const current = analysis_.data() + hopFloats;
  int32_t written = 0;
  for (int32_t taken = 0; taken < frames; taken += hop_) {
    const int32_t n = std::min(hop_, frames - taken);
    dsp::Copy(previous_.data(), analysis_.data(), hopFloats);
    dsp::Copy(buffer + FloatsFor(taken), current, FloatsFor(n));
    dsp::Zero(current + FloatsFor(n), FloatsFor(hop_ - n));
    partialHop_ = n < hop_ ? n : 0;
    dsp::Copy(current, previous_.data(), hopFloats);

    TreatWindow(analysis_.data());

    for (int32_t k = 0; k < hop_; ++k) {
      const float w = weights_[static_cast<size_t>(k)];
      overlap_[2 * k] += analysis_[2 * k] * w;
      overlap_[2 * k + 1] += analysis_[2 * k + 1] * w;
    }
    if (primed_) {
      // The output trails the input, so it never overtakes the frames already read; a
      // block that is not a whole number of hops is cut at the buffer's end.
      const int32_t m = std::min(hop_, frames - written);
      dsp::Copy(overlap_.data(), buffer + FloatsFor(written), FloatsFor(m));
      written += m;
    } else {
      primed_ = true;
    }
    for (int32_t k = 0; k < hop_; ++k) {
      const float w = weights_[static_cast<size_t>(hop_ + k)];
      overlap_[2 * k] = current[2 * k] * w;
      overlap_[2 * k + 1] = current[2 * k + 1] * w;
    }
  }
  // The end of a stream: a last shorter hop goes out as treated, without weighting.
  if (lastWanted_ > written && partialHop_ > 0) {
    const int32_t m = std::min({partialHop_, frames - written});
    dsp::Copy(current, buffer + FloatsFor(written), FloatsFor(m));
    written += m;
    partialHop_ = 0;
  }
  return PassOn(written, buffer);
}

}  // namespace fxrack

/*
 * Implements the overlap-add frame. Process gathers input into hops, and RunHop pairs each hop
 * with the previous untreated one, treats the window and adds its weighted first half to the
 * weighted second half of the window before. Request and Process work as a pair: Request records
 * what the objects below want and what it asked for, and Process uses both to trim its output and
 * to detect the end of the source.
 */
#include "restoration/block_pipeline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/sample_format.h"
#include "dsp/primitives.h"

namespace velmora::fxrack {

BlockPipeline::BlockPipeline(int32_t windowFrames)
    : window_(windowFrames),
      hop_(windowFrames / 2),
      weights_(static_cast<size_t>(windowFrames)),
      previous_(FloatsFor(hop_)),
      analysis_(FloatsFor(windowFrames)),
      overlap_(FloatsFor(hop_)),
      input_(FloatsFor(hop_)) {
  // The weights of k and k + H add up to 1 (sin² + cos²), so an untreated signal comes out
  // unchanged; for W = 4, 0.146 + 0.854.
  for (int32_t k = 0; k < window_; ++k) {
    const double s = std::sin((k - 0.5) * std::numbers::pi / window_);
    weights_[static_cast<size_t>(k)] = static_cast<float>(s * s);
  }
}

void BlockPipeline::Refill() {
  std::fill(previous_.begin(), previous_.end(), 0.0f);
  std::fill(overlap_.begin(), overlap_.end(), 0.0f);
  inputFrames_ = 0;
  output_.clear();
  primed_ = false;
}

int32_t BlockPipeline::Request() {
  ProcessingObject* below = next();
  if (!below) return 0;
  lastWanted_ = below->Request();
  if (lastWanted_ <= 0) {
    asked_ = 0;
    return 0;
  }
  const int64_t queued = static_cast<int64_t>(output_.size() / 2);
  const int64_t missing = std::max<int64_t>(0, lastWanted_ - queued);
  // With H = 1024, nothing queued or held and not primed, a want of 1500 gives 2 + 1 hops and asks
  // for 3072.
  const int64_t hops = (missing + hop_ - 1) / hop_ + (primed_ ? 0 : 1);
  // At least what below wants, so that the block it gets fits the buffer pushed in.
  const int64_t wanted = std::max<int64_t>(lastWanted_, hops * hop_ - inputFrames_);
  asked_ = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
  return asked_;
}

void BlockPipeline::RunHop() {
  const size_t hopFloats = FloatsFor(hop_);
  float* const current = analysis_.data() + hopFloats;
  dsp::Copy(previous_.data(), analysis_.data(), hopFloats);
  dsp::Copy(input_.data(), current, hopFloats);
  // previous_ takes the current hop before TreatWindow changes it, so the next window starts from
  // untreated input.
  dsp::Copy(current, previous_.data(), hopFloats);
  inputFrames_ = 0;

  TreatWindow(analysis_.data());

  for (int32_t k = 0; k < hop_; ++k) {
    const float w = weights_[static_cast<size_t>(k)];
    overlap_[2 * k] += analysis_[2 * k] * w;
    overlap_[2 * k + 1] += analysis_[2 * k + 1] * w;
  }
  if (primed_) {
    output_.insert(output_.end(), overlap_.begin(), overlap_.end());
  } else {
    primed_ = true;
  }
  for (int32_t k = 0; k < hop_; ++k) {
    const float w = weights_[static_cast<size_t>(hop_ + k)];
    overlap_[2 * k] = current[2 * k] * w;
    overlap_[2 * k + 1] = current[2 * k + 1] * w;
  }
}

void BlockPipeline::FlushShortHop() {
  const int32_t frames = inputFrames_;
  dsp::Zero(input_.data() + FloatsFor(frames), FloatsFor(hop_ - frames));
  RunHop();
  const float* current = analysis_.data() + FloatsFor(hop_);
  // The real frames of the last hop go out from the treated second half, since no later window
  // adds its other half.
  output_.insert(output_.end(), current, current + FloatsFor(frames));
}

int32_t BlockPipeline::Process(int32_t frames, float* buffer) {
  if (!next() || frames <= 0 || !buffer) return PassOn(0, buffer);
  for (int32_t taken = 0; taken < frames;) {
    const int32_t n = std::min(hop_ - inputFrames_, frames - taken);
    dsp::Copy(buffer + FloatsFor(taken), input_.data() + FloatsFor(inputFrames_), FloatsFor(n));
    inputFrames_ += n;
    taken += n;
    if (inputFrames_ == hop_) RunHop();
  }
  // Less than was asked for: the source has run out, and a last shorter hop goes out.
  if (frames < asked_ && inputFrames_ > 0) FlushShortHop();

  int64_t out = std::min<int64_t>(static_cast<int64_t>(output_.size() / 2), frames);
  if (lastWanted_ > 0) out = std::min<int64_t>(out, lastWanted_);
  dsp::Copy(output_.data(), buffer, FloatsFor(out));
  output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(FloatsFor(out)));
  // Cleared so that a Process call without a Request is neither capped nor taken as the end of the
  // source.
  lastWanted_ = 0;
  asked_ = 0;
  return PassOn(static_cast<int32_t>(out), buffer);
}

}  // namespace velmora::fxrack

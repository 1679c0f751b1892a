/*
 * Splits each interleaved block into left and right, runs each through its own spectral frame
 * processor at ratio percent / 100, and interleaves the result; Request restarts both processors
 * when the wanted block size changes.
 */
#include "effects/pitch.h"

#include "dsp/primitives.h"

namespace velmora::fxrack {
namespace {

// The largest call both processors are sized for until Request sees a positive count.
constexpr size_t kFirstCall = 4096;

}  // namespace

Pitch::Pitch() : left_(kFrameSize, 1.0f, kFirstCall), right_(kFrameSize, 1.0f, kFirstCall) {}

int32_t Pitch::Request() {
  const int32_t wanted = RequestNext();
  // 0 means "nothing now", not a new block size: it keeps the processors running.
  if (wanted > 0 && wanted != wanted_) {
    wanted_ = wanted;
    left_.Reset(static_cast<size_t>(wanted));
    right_.Reset(static_cast<size_t>(wanted));
  }
  return wanted;
}

int32_t Pitch::Process(int32_t frames, float* buffer) {
  if (!next()) return 0;
  if (frames <= 0) return PassOn(frames, buffer);
  const size_t count = static_cast<size_t>(frames);
  // Example: 150 percent gives a ratio of 1.5.
  const float ratio = static_cast<float>(percent_.get()) / 100.0f;
  left_.SetRatio(ratio);
  right_.SetRatio(ratio);
  // The channel arrays only grow, so no allocation happens once the largest block has been seen.
  if (leftSamples_.size() < count) {
    leftSamples_.resize(count);
    rightSamples_.resize(count);
  }
  dsp::SplitStereo(buffer, leftSamples_.data(), rightSamples_.data(), count);
  left_.Process(leftSamples_.data(), leftSamples_.data(), count);
  right_.Process(rightSamples_.data(), rightSamples_.data(), count);
  dsp::JoinStereo(leftSamples_.data(), rightSamples_.data(), buffer, count);
  return PassOn(frames, buffer);
}

}  // namespace velmora::fxrack

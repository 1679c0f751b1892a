/*
 * Plays up to 16 items from one shared source, each at the speed factor of its semitones. Read
 * runs ReadLooped over the time line, and ReadSpan visits items 0..highestItem_ that overlap the
 * span. PlayItem seeks the source to the item's offset scaled by the factor, reads the shrunk or
 * stretched number of source frames, and steps through them to fill the span by nearest sample.
 * Read holds mutex_ for the whole call, including the reads from the source.
 */
#include "sources/transposing_sampler.h"

#include <algorithm>
#include <cmath>

#include "core/result.h"
#include "core/sample_format.h"
#include "dsp/primitives.h"
#include "sources/looped_read.h"

namespace velmora::fxrack {
namespace {

constexpr double kSemitone = 1.0594631433486938;  // the twelfth root of 2
constexpr int64_t kStepOne = 16384;               // 1.0 in the 14-bit fixed-point step

}  // namespace

double TransposingSampler::SpeedFactor(int32_t semitones) {
  // For example, 1 semitone gives 105.94 truncated to 105, a factor of 1.05; -1 gives 0.94; 0
  // gives exactly 1.0.
  return std::trunc(std::pow(kSemitone, semitones) * 100.0) / 100.0;
}

void TransposingSampler::SetParam(SourceObject* source, int32_t loopStart, int32_t loopEnd,
                                  int32_t loop) {
  std::lock_guard lock(mutex_);
  source_ = source;
  loopStart_ = loopStart;
  if (loopEnd != 0) loopEnd_ = loopEnd;
  loop_ = loop != 0;
}

int32_t TransposingSampler::ModifyItem(int32_t index, int32_t semitones, int32_t start,
                                       int32_t end) {
  if (index < 0 || index >= kItems) return FXRACK_INVALID_ARGUMENT;
  std::lock_guard lock(mutex_);
  items_[static_cast<size_t>(index)] = Item{start, end, semitones};
  highestItem_ = std::max(highestItem_, index);
  return FXRACK_OK;
}

void TransposingSampler::Clear() {
  std::lock_guard lock(mutex_);
  items_.fill(Item{});
  highestItem_ = -1;
}

void TransposingSampler::SetPos(int32_t position) {
  std::lock_guard lock(mutex_);
  position_ = position;
}

int32_t TransposingSampler::PrepareToPlay() {
  std::lock_guard lock(mutex_);
  if (loopStart_ == loopEnd_) return FXRACK_NOTHING_TO_DO;
  position_ = loopStart_;
  return FXRACK_OK;
}

void TransposingSampler::PlayItem(const Item& item, int64_t into, int64_t k, float* out) {
  const double factor = SpeedFactor(item.semitones);
  if (factor <= 0.0 || !source_) return;
  // The source continues where the item's earlier stretches left it.
  source_->SetPos(static_cast<int32_t>(static_cast<double>(into) / factor));
  // Source frames needed for k output frames. With factor 1.05 and k = 1000, truncate(952.38)
  // gives 952; with 0.94 it gives 1063.
  const int64_t frames = static_cast<int64_t>(static_cast<double>(k) / factor);
  if (frames <= 0) return;
  // At factor 1 the source writes straight into `out`, with no resampling.
  if (factor == 1.0) {
    source_->Read(static_cast<int32_t>(frames), out);
    return;
  }
  // Zeroed first so source frames that Read leaves unwritten resample as silence.
  read_.assign(FloatsFor(frames), 0.0f);
  source_->Read(static_cast<int32_t>(frames), read_.data());
  if (!out) return;
  // Nearest-sample stepping through what was read, in 14-bit fixed point.
  const int64_t step = frames * kStepOne / k;
  for (int64_t i = 0; i < k; ++i) {
    // Clamped to the last frame read so that rounding cannot index past read_.
    const int64_t from = std::min<int64_t>((i * step) / kStepOne, frames - 1);
    // Two floats are copied per frame.
    out[2 * i] = read_[static_cast<size_t>(2 * from)];
    out[2 * i + 1] = read_[static_cast<size_t>(2 * from + 1)];
  }
}

void TransposingSampler::ReadSpan(int64_t from, int64_t count, float* out) {
  const int64_t to = from + count;
  // Every item up to highestItem_ is checked, whatever its place in time; cleared items have start
  // = end = 0 and are skipped.
  for (int32_t i = 0; i <= highestItem_; ++i) {
    const Item& item = items_[static_cast<size_t>(i)];
    const int64_t first = std::max(item.start, from);
    const int64_t last = std::min(item.end, to);
    if (last <= first) continue;
    // `into` is the offset into the item, so a span that begins mid-item continues the source
    // where that point of the item lies.
    PlayItem(item, first - item.start, last - first, out ? out + FloatsFor(first - from) : nullptr);
  }
}

int32_t TransposingSampler::Read(int32_t frames, float* buffer) {
  if (frames <= 0) return 0;
  std::lock_guard lock(mutex_);
  position_ = ReadLooped(position_, frames, loop_, loopStart_, loopEnd_, buffer,
                         [this](int64_t from, int64_t count, float* out) { ReadSpan(from, count, out); });
  return frames;
}

SourceObject::Step TransposingSampler::FeedStep() {
  const int32_t wanted = RequestNext();
  if (wanted <= 0) return Step::kIdle;
  {
    std::lock_guard lock(mutex_);
    if (!loop_ && position_ >= loopEnd_) return Step::kFinished;
  }
  block_.assign(FloatsFor(wanted), 0.0f);
  Read(wanted, block_.data());
  // The full request is passed on, since Read always fills `wanted` frames.
  PassOn(wanted, block_.data());
  return Step::kFed;
}

}  // namespace velmora::fxrack

/*
 * Keeps entries under mutex_, each mapping time-line frames start..end onto another source from
 * its frame offset. Read hands the position and loop settings to ReadLooped, which calls ReadSpan
 * once or twice. ReadSpan scans entries in index order and stops at the first entry that starts at
 * or after the span end, so it relies on entries being stored in time order. SetPos, PrepareToPlay
 * and RestartPlacement set seekPending_, so the next ReadSpan places the current entry's source.
 */
#include "sources/track.h"

#include <algorithm>
#include <new>

#include "core/result.h"
#include "core/sample_format.h"
#include "dsp/primitives.h"
#include "sources/looped_read.h"

namespace velmora::fxrack {

int32_t Track::ModifyItem(int32_t index, SourceObject* source, int32_t start, int32_t end,
                          int32_t offset) {
  if (index < 0) return FXRACK_INVALID_ARGUMENT;
  std::lock_guard lock(mutex_);
  try {
    const size_t needed = static_cast<size_t>(index) + 1;
    // Growing fills the new slots with entries that have no source, which play as silence.
    if (needed > entries_.size()) entries_.resize(needed);
  } catch (const std::bad_alloc&) {
    return FXRACK_OUT_OF_MEMORY;
  }
  entries_[static_cast<size_t>(index)] = Entry{source, start, end, offset};
  // Here lastEntry_ only grows; SetCount can lower it.
  lastEntry_ = std::max<int64_t>(lastEntry_, index);
  return FXRACK_OK;
}

void Track::ForEachSource(const std::function<void(const Node*)>& visit) const {
  // The sources are copied out under the lock and visited after it is released, so `visit` runs
  // without mutex_ held.
  std::vector<const Node*> sources;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
      if (entry.source) sources.push_back(entry.source);
    }
  }
  for (const Node* source : sources) visit(source);
}

void Track::SetLoop(int32_t loopStart, int32_t loopEnd, int32_t loop) {
  std::lock_guard lock(mutex_);
  loopStart_ = loopStart;
  if (loopEnd != 0) loopEnd_ = loopEnd;
  loop_ = loop != 0;
}

void Track::SetCount(int32_t count) {
  std::lock_guard lock(mutex_);
  // Entries never set hold no source and play as silence.
  if (count > 0 && static_cast<size_t>(count) > entries_.size()) {
    try {
      entries_.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  // A count of 0 or less leaves no entry in play (lastEntry_ -1). Entries past the count stay in
  // the vector but are not read. If growing fails, lastEntry_ is left unchanged.
  lastEntry_ = std::max(count, 0) - 1;
}

void Track::Clear() {
  std::lock_guard lock(mutex_);
  entries_ = {};
  lastEntry_ = -1;
  currentEntry_ = 0;
}

void Track::RestartPlacement() {
  std::lock_guard lock(mutex_);
  seekPending_ = true;
  currentEntry_ = 0;
}

void Track::SetPos(int32_t position) {
  std::lock_guard lock(mutex_);
  position_ = position;
  seekPending_ = true;
}

int32_t Track::PrepareToPlay() {
  std::lock_guard lock(mutex_);
  if (loopStart_ == loopEnd_) return FXRACK_NOTHING_TO_DO;
  position_ = loopStart_;
  seekPending_ = true;
  currentEntry_ = 0;
  return FXRACK_OK;
}

void Track::ReadSpan(int64_t from, int64_t count, float* out) {
  const int64_t to = from + count;
  // Only entries that both exist and lie at or before lastEntry_ are considered.
  const size_t entries = static_cast<size_t>(
      std::min<int64_t>(lastEntry_ + 1, static_cast<int64_t>(entries_.size())));
  // The current entry: the first that ends after `from`.
  size_t i = 0;
  while (i < entries && entries_[i].end <= from) ++i;
  currentEntry_ = i;
  // The pending seek places the source at the offset matching `from`. For example, an entry with
  // start 1000 and offset 50, read from 1200, seeks its source to 250.
  if (i < entries && seekPending_ && entries_[i].start <= from) {
    const Entry& entry = entries_[i];
    if (entry.source) entry.source->SetPos(static_cast<int32_t>(entry.offset + (from - entry.start)));
    seekPending_ = false;
  }
  for (; i < entries && entries_[i].start < to; ++i) {
    const Entry& entry = entries_[i];
    const int64_t first = std::max(entry.start, from);
    const int64_t last = std::min(entry.end, to);
    if (entry.source && last > first) {
      // Every overlapping entry is seeked before reading, so a source shared by several entries
      // reads each span from its own frame.
      entry.source->SetPos(static_cast<int32_t>(entry.offset + (first - entry.start)));
      entry.source->Read(static_cast<int32_t>(last - first),
                         out ? out + FloatsFor(first - from) : nullptr);
    }
    // An entry that runs past the span end is the last one this span needs.
    if (entry.end > to) break;
  }
}

int32_t Track::Read(int32_t frames, float* buffer) {
  if (frames <= 0) return 0;
  std::lock_guard lock(mutex_);
  position_ = ReadLooped(position_, frames, loop_, loopStart_, loopEnd_, buffer,
                         [this](int64_t from, int64_t count, float* out) { ReadSpan(from, count, out); });
  // Answers `frames` whatever the entries delivered.
  return frames;
}

SourceObject::Step Track::FeedStep() {
  const int32_t wanted = RequestNext();
  if (wanted <= 0) return Step::kIdle;
  {
    std::lock_guard lock(mutex_);
    // Without looping, play ends once the position reaches loopEnd_.
    if (!loop_ && position_ >= loopEnd_) return Step::kFinished;
  }
  block_.assign(FloatsFor(wanted), 0.0f);
  const int32_t got = Read(wanted, block_.data());
  PassOn(got, block_.data());
  return Step::kFed;
}

}  // namespace velmora::fxrack

/*
 * Plays a time line of up to 100000 entries, each giving a source a start and an end frame. Each
 * Read covers the 1024-frame window from position_. SkipEnded moves index_ past entries that are
 * already over, and FillWindow reads each entry that sounds in the window into its own byte range.
 * When the end frame falls inside the window and looping is on, the rest of the window is filled
 * again from the loop start. Init must allocate the entries first; until it succeeds, ModifyEntry
 * refuses and Read returns 0.
 */
#include "effects/track.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/cd_format.h"

namespace velmora::sonabus {

// On allocation failure the track stays empty and returns false.
bool Track::Init() {
  try {
    entries_.assign(kMaxEntries, Entry{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  index_ = 0;
  position_ = 0;
  highest_ = 0;
  loopStart_ = 0;
  reseek_ = true;
  return true;
}

bool Track::ModifyEntry(int32_t index, SampleSource* source, uint32_t start, uint32_t end) {
  // Empty entries mean Init has not succeeded.
  if (!source || entries_.empty() || index < 0 || index >= kMaxEntries) return false;
  if (ReadsFrom(source, this)) return false;  // a track inside itself would never end
  entries_[index] = Entry{start, end, source};
  // highest_ bounds every later walk, and the end frame only grows here; SetParam can set it
  // directly.
  highest_ = std::max(highest_, index);
  endFrame_ = std::max(endFrame_, end);
  return true;
}

void Track::SetParam(uint32_t loopStart, uint32_t endFrame, int32_t loop) {
  loopStart_ = loopStart;
  endFrame_ = endFrame;
  loop_ = loop;
  reseek_ = true;
}

void Track::Clear() {
  std::fill(entries_.begin(), entries_.end(), Entry{});
  index_ = 0;
  highest_ = 0;
}

void Track::Rewind() {
  index_ = 0;
  position_ = loopStart_;
  reseek_ = true;
}

void Track::Seek(uint32_t frame) {
  index_ = 0;
  position_ = frame;
}

void Track::SkipEnded(int64_t from) {
  // Beyond the highest entry used every entry is empty, so the walk may stop there.
  const int32_t limit = std::min(highest_ + 1, kMaxEntries - 1);
  while (index_ < limit && entries_[index_].end <= from) ++index_;
}

void Track::FillWindow(uint8_t* buffer, uint32_t bytes, int64_t from, int64_t to, int64_t base) {
  while (index_ < kMaxEntries && entries_[index_].start <= to) {
    const Entry& e = entries_[index_];
    if (e.source) {
      // An entry that starts within the window is rewound; one already running carries on from
      // where it was.
      if (e.start >= from) e.source->Rewind();
      // In a window of frames 0..1024, an entry from 100 to 300 fills frames 100 to 300 of the
      // buffer.
      const int64_t first = base + (e.start > from ? (e.start - from) * kBytesPerFrame : 0);
      const int64_t last = base + (e.end >= to ? (to - from) * kBytesPerFrame
                                               : (int64_t{e.end} - from) * kBytesPerFrame);
      const int64_t lo = std::clamp<int64_t>(first, 0, bytes);
      const int64_t hi = std::clamp<int64_t>(last, 0, bytes);
      if (hi > lo) e.source->Read(buffer + lo, static_cast<uint32_t>(hi - lo));
    }
    // An entry that runs past the window stays current, so the next read continues it.
    if (e.end > to || index_ >= highest_) break;
    ++index_;
  }
}

uint32_t Track::Read(uint8_t* buffer, uint32_t bytes) {
  std::memset(buffer, 0, bytes);
  if (entries_.empty()) return 0;
  const int64_t p = position_;
  const int64_t q = p + kWindowFrames;
  // Past the end frame without a loop, the track returns 0, which ends the stream.
  if (p > endFrame_ && !loop_) return 0;
  // The position moves a full window whatever the byte count asked for.
  position_ = q;

  SkipEnded(p);
  // After Rewind or SetParam, the first live entry that has already begun is seeked into its
  // source by the frames it has run.
  if (reseek_ && index_ < kMaxEntries && entries_[index_].source) {
    const Entry& e = entries_[index_];
    if (e.start < p) e.source->Seek(static_cast<uint32_t>(p - e.start));
    reseek_ = false;
  }
  FillWindow(buffer, bytes, p, q, 0);

  // Here the end frame lies at or before q; without a loop, only the bytes up to it count.
  if (endFrame_ > q) return bytes;
  const int64_t used = (int64_t{endFrame_} - p) * kBytesPerFrame;
  if (!loop_) return static_cast<uint32_t>(std::clamp<int64_t>(used, 0, bytes));

  // Loop: the rest of the window continues from the loop start.
  const int64_t overshoot = q - endFrame_;
  // With end 1500, p 1024 and q 2048, used covers 476 frames; the remaining 548 frames come from
  // loopStart onward, and the position becomes loopStart + 548.
  position_ = int64_t{loopStart_} + overshoot;
  index_ = 0;
  SkipEnded(loopStart_);
  FillWindow(buffer, bytes, loopStart_, position_, std::max<int64_t>(used, 0));
  return bytes;
}

void Track::ForEachSource(const std::function<void(const SampleSource*)>& visit) const {
  if (entries_.empty()) return;
  for (int32_t i = 0; i <= highest_ && i < static_cast<int32_t>(entries_.size()); ++i) {
    if (entries_[i].source) visit(entries_[i].source);
  }
}

}  // namespace velmora::sonabus

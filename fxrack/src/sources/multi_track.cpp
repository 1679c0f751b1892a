/*
 * Keeps 100 source/destination pairs under mutex_. On each feeding step it asks the first
 * destination it finds how many frames it wants. It then reads that many from every complete
 * pair's source into one block and processes the block into that pair's destination, so all
 * sources advance by the same count.
 */
#include "sources/multi_track.h"

#include "core/result.h"
#include "core/sample_format.h"
#include "dsp/primitives.h"
#include "sources/track.h"

namespace velmora::fxrack {

int32_t MultiTrack::ModifyItem(int32_t index, SourceObject* source,
                               ProcessingObject* destination) {
  if (index < 0 || index >= kPairs) return FXRACK_INVALID_ARGUMENT;
  std::lock_guard lock(mutex_);
  pairs_[static_cast<size_t>(index)] = Pair{source, destination};
  return FXRACK_OK;
}

void MultiTrack::Clear() {
  std::lock_guard lock(mutex_);
  pairs_.fill(Pair{});
}

void MultiTrack::SetPos(int32_t position) {
  std::lock_guard lock(mutex_);
  for (const Pair& pair : pairs_) {
    if (pair.source) pair.source->SetPos(position);
  }
}

int32_t MultiTrack::PrepareToPlay() {
  std::lock_guard lock(mutex_);
  for (const Pair& pair : pairs_) {
    // Only sources that are Tracks are restarted; any other source is left where it is.
    if (auto* track = dynamic_cast<Track*>(pair.source)) track->RestartPlacement();
  }
  return FXRACK_OK;
}

SourceObject::Step MultiTrack::FeedStep() {
  std::lock_guard lock(mutex_);
  ProcessingObject* first = nullptr;
  for (const Pair& pair : pairs_) {
    if (pair.destination) {
      first = pair.destination;
      break;
    }
  }
  const int32_t wanted = first ? first->Request() : 0;
  if (wanted <= 0) return Step::kIdle;
  block_.resize(FloatsFor(wanted));
  for (const Pair& pair : pairs_) {
    if (!pair.source || !pair.destination) continue;
    // Zeroed before each pair so a source that fills less leaves silence instead of the previous
    // pair's frames.
    dsp::Zero(block_.data(), block_.size());
    // The count returned is not used: each destination receives `wanted` frames.
    pair.source->Read(wanted, block_.data());
    pair.destination->Process(wanted, block_.data());
  }
  return Step::kFed;
}

}  // namespace velmora::fxrack

/*
 * Synchronises many feeding threads into one summed block per round. Each input's Request goes to
 * InputRequest, where the first caller asks BlockSizeSource for a size and allocates the bus sums.
 * Each input's Process goes to InputProcess, which pans and adds its frames into every bus with a
 * non-zero send and marks the input delivered. The input that delivers last calls PushBlock with
 * the lock released while busy_ holds the others, then clears the delivered flags to open the next
 * round. One mutex guards all state, and released_ wakes the waiters whenever busy_ drops.
 */
#include "mixers/mixer_core.h"

#include <algorithm>
#include <new>

#include "core/feeding_thread.h"
#include "core/globals.h"
#include "core/sample_format.h"

namespace velmora::fxrack {
namespace {

// The pan law: the far side is turned down, the near side keeps the level.
void Gains(float level, float pan, float* left, float* right) {
  // Example: level 0.5 and pan 0.4 give left 0.3 and right 0.5, while pan -1 silences the right
  // side.
  if (pan >= 0.0f) {
    *left = level * (1.0f - pan);
    *right = level;
  } else {
    *left = level;
    *right = level * (1.0f + pan);
  }
}

}  // namespace

int32_t MixerInput::Request() { return mixer_.InputRequest(); }

int32_t MixerInput::Process(int32_t frames, float* buffer) {
  return mixer_.InputProcess(index_, frames, buffer);
}

// Ages at or past the history length read as 0 instead of indexing out of range.
float MixerInput::Peak(size_t age) const { return age < kPeakHistory ? peaks_[age].get() : 0; }

void MixerInput::RecordPeak(float peak) {
  // Shifts the whole history one place older and drops the oldest, so index 0 is always the newest
  // peak.
  for (size_t i = kPeakHistory - 1; i > 0; --i) peaks_[i].set(peaks_[i - 1].get());
  peaks_[0].set(peak);
}

MixerCore::MixerCore(size_t maxInputs, size_t buses) : maxInputs_(maxInputs), buses_(buses) {}

MixerCore::~MixerCore() = default;

MixerInput* MixerCore::AddInput() {
  std::lock_guard lock(mutex_);
  if (inputs_.size() >= maxInputs_) return nullptr;
  try {
    // The new input's index is the count before the push, so indices run 0, 1, 2 and match their
    // slots in delivered_.
    inputs_.push_back(std::make_unique<MixerInput>(*this, inputs_.size()));
    delivered_.push_back(false);
  } catch (const std::bad_alloc&) {
    // Only the second push failed: dropping the input keeps both vectors the same length.
    if (inputs_.size() > delivered_.size()) inputs_.pop_back();
    return nullptr;
  }
  return inputs_.back().get();
}

MixerInput* MixerCore::input(int32_t index) {
  std::lock_guard lock(mutex_);
  if (index < 0 || static_cast<size_t>(index) >= inputs_.size()) return nullptr;
  return inputs_[static_cast<size_t>(index)].get();
}

void MixerCore::Clear() {
  std::lock_guard lock(mutex_);
  inputs_.clear();
  delivered_.clear();
  blockFrames_ = 0;
  for (Bus& bus : buses_) {
    bus.sum = {};
    bus.fresh = true;
  }
  started_ = false;
  startPosition_.store(0, std::memory_order_relaxed);
}

void MixerCore::ResetStartPosition() {
  std::lock_guard lock(mutex_);
  started_ = false;
  startPosition_.store(0, std::memory_order_relaxed);
}

int32_t MixerCore::InputRequest() {
  std::unique_lock lock(mutex_);
  // Once set, the block size holds for every later round until Clear resets it.
  if (blockFrames_ > 0) return blockFrames_;
  if (!WaitUnlessStopped(lock, released_, [&] { return !busy_; })) return 0;
  // Another input may have fixed the size while this one waited.
  if (blockFrames_ > 0) return blockFrames_;
  ProcessingObject* below = BlockSizeSource();
  if (!below) return 0;
  busy_ = true;
  // The lock is dropped while asking below, which may block, and busy_ keeps the other inputs
  // waiting so they don't ask again.
  lock.unlock();
  const int32_t wanted = below->Request();
  lock.lock();
  busy_ = false;
  released_.notify_all();
  // A non-positive wish leaves the size unset, so a later request tries again.
  if (wanted <= 0 || blockFrames_ > 0) return blockFrames_;
  try {
    for (Bus& bus : buses_) bus.sum.assign(FloatsFor(wanted), 0.0f);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  blockFrames_ = wanted;
  return blockFrames_;
}

int32_t MixerCore::InputProcess(size_t index, int32_t frames, float* buffer) {
  std::unique_lock lock(mutex_);
  if (index >= inputs_.size() || frames <= 0 || !buffer) return 0;
  // Wait for the mixer and for this input's turn: its block of the last round is out.
  if (!WaitUnlessStopped(lock, released_, [&] { return !busy_ && !delivered_[index]; }))
    return 0;
  if (blockFrames_ == 0) return 0;  // nothing asked below yet: there is no block to join
  if (!started_) {
    started_ = true;
    startPosition_.store(OutputPosition(), std::memory_order_relaxed);
  }
  MixerInput& input = *inputs_[index];
  // A longer delivery is cut to the block size, and a shorter one adds only its own frames.
  const size_t count = static_cast<size_t>(std::min(frames, blockFrames_));
  const float pan = input.pan.get();
  for (size_t b = 0; b < buses_.size(); ++b) {
    const float level = input.sends[b].get();
    // A zero send leaves the bus untouched; a bus no input sends to stays fresh and is zeroed
    // before the push.
    if (level == 0.0f) continue;
    float left = 0, right = 0;
    Gains(level, pan, &left, &right);
    Bus& bus = buses_[b];
    float* sum = bus.sum.data();
    // The first contributor overwrites instead of adding, so the sums need no clearing between
    // rounds.
    if (bus.fresh) {
      for (size_t j = 0; j < count; ++j) {
        sum[2 * j] = left * buffer[2 * j];
        sum[2 * j + 1] = right * buffer[2 * j + 1];
      }
      // A short block leaves the rest of the sum silent, not last round's sound.
      std::fill(bus.sum.begin() + static_cast<std::ptrdiff_t>(2 * count), bus.sum.end(), 0.0f);
      bus.fresh = false;
    } else {
      for (size_t j = 0; j < count; ++j) {
        sum[2 * j] += left * buffer[2 * j];
        sum[2 * j + 1] += right * buffer[2 * j + 1];
      }
    }
  }
  OnDelivered(input, static_cast<int32_t>(count), buffer);
  delivered_[index] = true;
  // Every input but the last returns 0 at once; its next Process waits on delivered_ until the
  // push has finished.
  if (!std::all_of(delivered_.begin(), delivered_.end(), [](bool d) { return d; })) return 0;

  // The block is complete: this thread pushes it while the others wait.
  busy_ = true;
  for (Bus& bus : buses_) {
    if (bus.fresh) std::fill(bus.sum.begin(), bus.sum.end(), 0.0f);
  }
  const int32_t block = blockFrames_;
  lock.unlock();
  const int32_t result = PushBlock(buses_, block);
  lock.lock();
  for (Bus& bus : buses_) bus.fresh = true;
  // Clearing the flags lets every input deliver its next block.
  std::fill(delivered_.begin(), delivered_.end(), false);
  busy_ = false;
  released_.notify_all();
  return result;
}

}  // namespace velmora::fxrack

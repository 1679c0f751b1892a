/*
 * Sums the sources of up to 128 items into one stereo 16-bit block. Each item is read into a
 * zeroed scratch buffer and added to a double accumulator, using its volume and the Panner's gain
 * rule. The accumulator is clamped to 16 bits only once, at the end. Items are kept packed at the
 * front of items_, in the order they were added, and count_ marks the end. Rewind and Seek are
 * passed to each item's source.
 */
#include "effects/mixer.h"

#include <algorithm>
#include <cstring>

#include "core/cd_format.h"
#include "core/sample_math.h"
#include "effects/panner.h"

namespace velmora::sonabus {

bool Mixer::AddItem(SampleSource* source) {
  // A source that already reads from this mixer is refused, since adding it would close a loop.
  if (!source || count_ >= kMaxItems || ReadsFrom(source, this)) return false;
  Item& item = items_[count_];
  item.source = source;
  item.volume.set(1000);
  item.pan.set(0);
  ++count_;
  return true;
}

void Mixer::RemoveItem(int32_t position) {
  if (position < 1 || position > count_) return;
  // Later items move down one place, keeping their order, volume and pan.
  for (int32_t i = position - 1; i + 1 < count_; ++i) {
    items_[i].source = items_[i + 1].source;
    items_[i].volume.set(items_[i + 1].volume.get());
    items_[i].pan.set(items_[i + 1].pan.get());
  }
  --count_;
  items_[count_].source = nullptr;
}

void Mixer::Clear() {
  for (Item& item : items_) item.source = nullptr;
  count_ = 0;
}

void Mixer::SetItem(int32_t position, int32_t volume, int32_t pan) {
  if (position < 1 || position > count_) return;
  items_[position - 1].volume.set(volume);
  items_[position - 1].pan.set(pan);
}

uint32_t Mixer::Read(uint8_t* buffer, uint32_t bytes) {
  std::memset(buffer, 0, bytes);
  const uint32_t samples = bytes / 2;
  if (itemBuffer_.size() < bytes) itemBuffer_.resize(bytes);
  if (sum_.size() < samples) sum_.resize(samples);
  std::fill(sum_.begin(), sum_.begin() + samples, 0.0);

  uint32_t delivered = 0;
  for (int32_t i = 0; i < count_; ++i) {
    Item& item = items_[i];
    std::memset(itemBuffer_.data(), 0, bytes);
    // Each item starts from zeros, so a short read adds silence, and the mixer reports the longest
    // delivery among its items.
    const uint32_t got = std::min(item.source->Read(itemBuffer_.data(), bytes), bytes);
    delivered = std::max(delivered, got);
    const int32_t pan = item.pan.get();
    const double volume = item.volume.get() / 1000.0;
    const double left = Panner::LeftGain(pan) * volume;
    const double right = Panner::RightGain(pan) * volume;
    // s counts samples: the left one sits at byte 2*s and the right one at 2*s + 2. With pan 500
    // and volume 1000, left is scaled by 0.5 and right by 1.0.
    for (uint32_t s = 0; s + 1 < samples; s += 2) {
      sum_[s] += LoadSample(itemBuffer_.data() + 2 * s) * left;
      sum_[s + 1] += LoadSample(itemBuffer_.data() + 2 * s + 2) * right;
    }
  }
  // Clamping after the sum lets loud items add up in double without wrapping.
  for (uint32_t s = 0; s < samples; ++s) StoreSample(buffer + 2 * s, ClampTrunc16(sum_[s]));
  return delivered;
}

void Mixer::Rewind() {
  for (int32_t i = 0; i < count_; ++i) items_[i].source->Rewind();
}

void Mixer::Seek(uint32_t frame) {
  for (int32_t i = 0; i < count_; ++i) items_[i].source->Seek(frame);
}

void Mixer::ForEachSource(const std::function<void(const SampleSource*)>& visit) const {
  for (int32_t i = 0; i < count_; ++i) visit(items_[i].source);
}

}  // namespace velmora::sonabus

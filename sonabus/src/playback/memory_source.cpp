/*
 * Hands out the block in order: each Read copies from the stored position and advances it, so the
 * block plays through once.
 */
#include "playback/memory_source.h"

#include <algorithm>
#include <cstring>

namespace velmora::sonabus {

uint32_t MemorySource::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t at = position_.load(std::memory_order_relaxed);
  if (at >= size()) return 0;
  const uint32_t count = std::min(bytes, size() - at);
  std::memcpy(buffer, data_.data() + at, count);
  // Pairs with the acquire load in position(), so a polling thread sees the new position only
  // after this copy.
  position_.store(at + count, std::memory_order_release);
  return count;
}

}  // namespace velmora::sonabus

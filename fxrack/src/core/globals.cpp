/*
 * Keeps the play position and the cache limit in atomics, so that any thread may read or write
 * them without a lock.
 */
#include "core/globals.h"

#include <atomic>

namespace velmora::fxrack {
namespace {

std::atomic<int32_t> outputPosition{0};
std::atomic<int32_t> cacheLimit{0};

}  // namespace

// Acquire pairs with the release store below; the cache limit needs no ordering, so it stays
// relaxed.
int32_t OutputPosition() { return outputPosition.load(std::memory_order_acquire); }
void SetOutputPosition(int32_t frames) {
  outputPosition.store(frames, std::memory_order_release);
}

int32_t CacheLimit() { return cacheLimit.load(std::memory_order_relaxed); }
void SetCacheLimitFrames(int32_t frames) {
  cacheLimit.store(frames, std::memory_order_relaxed);
}

}  // namespace velmora::fxrack

// A sink for the source and mixer tests: wants blocks of a fixed size and keeps
// everything pushed into it, safe to read while a feeding thread pushes.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/node.h"
#include "core/sample_format.h"

namespace velmora::fxrack::testing {

class BlockRecorder : public ProcessingObject {
 public:
  explicit BlockRecorder(int32_t blockFrames) : blockFrames_(blockFrames) {}

  int32_t Request() override { return blockFrames_; }
  int32_t Process(int32_t frames, float* buffer) override {
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), buffer, buffer + FloatsFor(frames));
    blocks_.push_back(frames);
    return frames;
  }

  std::vector<float> samples() const {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  std::vector<int32_t> blocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
  }
  size_t frames() const {
    std::lock_guard lock(mutex_);
    return samples_.size() / 2;
  }

 private:
  const int32_t blockFrames_;
  mutable std::mutex mutex_;
  std::vector<float> samples_;
  std::vector<int32_t> blocks_;
};

// Polls `predicate` for up to 10 s.
template <typename Predicate>
bool EventuallyTrue(Predicate predicate) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace velmora::fxrack::testing

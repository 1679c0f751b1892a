// A block of CD-format bytes held in memory, played once from its start.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/sample_source.h"

namespace velmora::sonabus {

class MemorySource : public SampleSource {
 public:
  MemorySource() = default;
  explicit MemorySource(std::vector<uint8_t> data) : data_(std::move(data)) {}

  // Copies what is left, up to `bytes`, to the start of the buffer and leaves the rest of
  // the buffer as it is; 0 at the end.
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
  // The block plays once: neither moves the read position.
  void Rewind() override {}
  void Seek(uint32_t) override {}

  uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
  // Read position in bytes; safe to poll while another thread reads.
  uint32_t position() const { return position_.load(std::memory_order_acquire); }

 private:
  std::vector<uint8_t> data_;
  std::atomic<uint32_t> position_{0};
};

}  // namespace velmora::sonabus

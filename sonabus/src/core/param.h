// A 32-bit parameter that a setter may write while another thread pulls the chain.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmora::sonabus {

class Param {
 public:
  explicit Param(int32_t value = 0) : value_(value) {}
  int32_t get() const { return value_.load(std::memory_order_relaxed); }
  void set(int32_t value) { value_.store(value, std::memory_order_relaxed); }
  operator int32_t() const { return get(); }

 private:
  std::atomic<int32_t> value_;
};

}  // namespace velmora::sonabus

// Parameters a setter writes on the caller's thread while a feeding thread reads them at
// its next block: single 32-bit fields, atomic so the unlocked exchange is well defined.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmora::fxrack {

template <typename T>
class Param {
  static_assert(sizeof(T) == 4, "parameters are single 32-bit fields");

 public:
  Param() : value_(T{}) {}
  explicit Param(T value) : value_(value) {}
  T get() const { return value_.load(std::memory_order_relaxed); }
  void set(T value) { value_.store(value, std::memory_order_relaxed); }
  operator T() const { return get(); }
  Param& operator=(T value) {
    set(value);
    return *this;
  }

 private:
  std::atomic<T> value_;
};

using IntParam = Param<int32_t>;
using FloatParam = Param<float>;

}  // namespace velmora::fxrack

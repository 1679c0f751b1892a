// The pull interface every processing object of the library implements.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora::sonabus {

class SampleSource {
 public:
  virtual ~SampleSource() = default;
  // Fills `buffer` with up to `bytes` bytes of CD-format audio; a short count tells the
  // sink the source is running out, 0 that nothing more comes.
  virtual uint32_t Read(uint8_t* buffer, uint32_t bytes) = 0;
  // Back to the start: clears the object's own history, then rewinds its sources.
  virtual void Rewind() = 0;
  // Positions the chain at `frame` counted from the start.
  virtual void Seek(uint32_t frame) = 0;
  // Calls `visit` for every object this one reads from.
  virtual void ForEachSource(const std::function<void(const SampleSource*)>& /*visit*/) const {}
};

// True when `from` is `object` or reads from it, directly or through other objects:
// making `object` read from `from` would then close a loop, which a pull never leaves.
bool ReadsFrom(const SampleSource* from, const SampleSource* object);

}  // namespace velmora::sonabus

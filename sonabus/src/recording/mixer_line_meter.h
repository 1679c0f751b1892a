// The peak meter of a mixer's recording line.
#pragma once

#include <cstdint>
#include <memory>

#include "velmora/audio.h"

namespace velmora::sonabus {

class MixerLineMeter {
 public:
  // What closing gives when no meter was open: the code of an invalid handle.
  static constexpr int32_t kNotOpen = 5;

  bool Open(int32_t device);
  // Peak of the recording line since the last reading, 0..32767; 0 when not open.
  int32_t Peak();
  // 0 when a meter was closed, kNotOpen otherwise.
  int32_t Close();

 private:
  std::unique_ptr<velmora::audio::Mixer> mixer_;
};

}  // namespace velmora::sonabus

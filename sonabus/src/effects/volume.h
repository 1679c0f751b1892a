// Volume: a gain in thousandths; results wrap in 16 bits instead of clamping.
#pragma once

#include "core/effect.h"

namespace velmora::sonabus {

class Volume : public Effect {
 public:
  Param gain{1000};
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
};

}  // namespace velmora::sonabus

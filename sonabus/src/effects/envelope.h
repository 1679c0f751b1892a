// Envelope: a gain curve of up to 50 breakpoints (position, level in thousandths).
#pragma once

#include <array>

#include "core/effect.h"

namespace velmora::sonabus {

class Envelope : public Effect {
 public:
  static constexpr int32_t kBreakpoints = 50;
  std::array<Param, kBreakpoints> positions;
  std::array<Param, kBreakpoints> levels;

  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
  void Rewind() override;
  void Seek(uint32_t frame) override;

 private:
  static constexpr int32_t kLastSegment = kBreakpoints - 2;
  int32_t segment_ = 0;
  int64_t counter_ = 0;  // advances by 2 per frame
};

}  // namespace velmora::sonabus

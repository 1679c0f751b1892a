// Tables of the Layer III stages that several stages share: the scale factor bands of
// the nine sampling rates and the pre-emphasis of the long bands.
#pragma once

#include <cstdint>

namespace velmora::sonabus::mp3 {

struct ScaleFactorBands {
  int16_t longStart[23];   // first line of each long band, plus 576
  int16_t shortStart[14];  // first line (within one window) of each short band, plus 192
};

// Rows: 44100, 48000, 32000 (MPEG-1); 22050, 24000, 16000 (MPEG-2);
// 11025, 12000, 8000 (MPEG-2.5).
extern const ScaleFactorBands kScaleFactorBands[9];

// Added to the long scale factors when preflag is set.
extern const uint8_t kPretab[22];

}  // namespace velmora::sonabus::mp3

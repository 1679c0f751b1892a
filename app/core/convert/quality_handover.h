// Turning the quality choices into the encoder parameters of one source file.
#pragma once

#include <array>
#include <cstdint>

#include <mp3codec.h>

#include "core/shell/settings.h"

namespace velmora {

// The bit-rate lists' table: list index 0..13 -> kbps.
inline constexpr std::array<int32_t, 14> kBitRateTable = {32,  40,  48,  56,  64,  80,  96,
                                                          112, 128, 160, 192, 224, 256, 320};
inline constexpr int kQualityListEntries = 5;
inline constexpr int kStereoModeMono = 3;

// The conversion reads the quality dialog's controls as an Mp3QualitySettings record; a
// list index of -1 there means the list has no selection.

// kbps of a bit-rate list index; an index outside the list counts as the default 128.
int32_t BitRateOfIndex(int index);

// Header flags, maximum bit rate, quality and VBR quality (before the source is read).
// A quality list without selection leaves its field as it was.
void HandOverFlagsAndQuality(const Mp3QualitySettings& choice, Mp3EncodeParams& params);

// Bit rates with their caps for 11025 Hz and 22050 Hz sources, and the stereo mode
// (mono sources always get mode 3).
void HandOverForSource(const Mp3QualitySettings& choice, uint32_t sampleRate, uint16_t channels,
                       Mp3EncodeParams& params);

}  // namespace velmora

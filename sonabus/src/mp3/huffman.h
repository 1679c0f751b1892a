// Huffman decoding of the spectrum: the big-value pairs with their 32 tables (linbits
// escapes included) and the count1 quadruples of tables A and B.
#pragma once

#include <cstdint>

#include "mp3/bit_reader.h"

namespace velmora::sonabus::mp3 {

constexpr int kSpectrumLines = 576;

struct HuffmanRegions {
  int tableSelect[3] = {0, 0, 0};
  int region1Start = 0;   // first line of region 1
  int region2Start = 0;   // first line of region 2
  int bigValuesEnd = 0;   // 2 * big_values
  int count1Table = 0;    // 0 = table A, 1 = table B
  size_t endBit = 0;      // where this granule's part 2 and 3 end in the reader
};

// Decodes the quantised spectrum into values[576] (signed, escape values included) and
// returns the number of lines up to the last one that may be nonzero.
int DecodeSpectrum(BitReader& reader, const HuffmanRegions& regions, int32_t* values);

}  // namespace velmora::sonabus::mp3

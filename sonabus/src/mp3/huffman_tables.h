// The code tables of the Layer III Huffman coding (see huffman_tables.cpp).
#pragma once

#include <cstdint>

namespace velmora::sonabus::mp3 {

struct HuffmanCodeTable {
  int size;          // values per dimension (0: table not used)
  int linbits;       // escape bits added to the value 15
  const uint16_t* codes;
  const uint8_t* lengths;
};

// Pair tables 0..31, indexed by table_select.
extern const HuffmanCodeTable kPairTables[32];
// Quadruple tables A and B of the count1 region (size 4 x 4: the value v w x y).
extern const HuffmanCodeTable kQuadTables[2];

}  // namespace velmora::sonabus::mp3

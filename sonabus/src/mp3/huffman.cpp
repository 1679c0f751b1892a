#include "mp3/huffman.h"

#include <algorithm>
#include <vector>

#include "mp3/huffman_tables.h"

namespace velmora::sonabus::mp3 {
namespace {

// Lookup tables built once from the code tables: each level is indexed by the next few
// bits of the stream. An entry >= 0 is a leaf, (x << 4 | y) in bits 0..7 and the bits it
// uses at its level in bits 8..12; an entry < 0 points to a deeper level, its negation
// holding the level's offset (from bit 5) and width (bits 0..4).
constexpr int kFirstLevelBits = 9;
constexpr int kLevelBits = 6;

struct Code {
  uint32_t code;
  int length;
  int value;
};

class LookupBuilder {
 public:
  explicit LookupBuilder(std::vector<int32_t>& pool) : pool_(pool) {}

  // Builds the level for codes that share their first `consumed` bits; returns its offset.
  int Build(const std::vector<Code>& codes, int consumed, int bits) {
    const int offset = static_cast<int>(pool_.size());
    pool_.resize(pool_.size() + (size_t{1} << bits), 0);
    std::vector<std::vector<Code>> deeper(size_t{1} << bits);
    for (const Code& c : codes) {
      const int remaining = c.length - consumed;
      const uint32_t rest = c.code & ((1u << remaining) - 1);
      if (remaining <= bits) {
        const uint32_t first = rest << (bits - remaining);
        const uint32_t count = 1u << (bits - remaining);
        for (uint32_t i = 0; i < count; ++i) {
          pool_[offset + first + i] = c.value | (remaining << 8);
        }
      } else {
        deeper[rest >> (remaining - bits)].push_back(c);
      }
    }
    for (size_t prefix = 0; prefix < deeper.size(); ++prefix) {
      if (deeper[prefix].empty()) continue;
      int longest = 0;
      for (const Code& c : deeper[prefix]) longest = std::max(longest, c.length);
      const int subBits = std::min(longest - consumed - bits, kLevelBits);
      const int sub = Build(deeper[prefix], consumed + bits, subBits);
      pool_[offset + prefix] = -((sub << 5) | subBits);
    }
    return offset;
  }

 private:
  std::vector<int32_t>& pool_;
};

struct Lookup {
  std::vector<int32_t> pool;
  int pairOffset[32] = {};
  int pairBits[32] = {};
  int quadOffset[2] = {};
  int quadBits[2] = {};

  Lookup() {
    LookupBuilder builder(pool);
    auto add = [&](const HuffmanCodeTable& t, int& offset, int& bits) {
      std::vector<Code> codes;
      int longest = 0;
      for (int i = 0; i < t.size * t.size; ++i) {
        codes.push_back({t.codes[i], t.lengths[i], ((i / t.size) << 4) | (i % t.size)});
        longest = std::max<int>(longest, t.lengths[i]);
      }
      bits = std::min(longest, kFirstLevelBits);
      offset = builder.Build(codes, 0, bits);
    };
    for (int t = 0; t < 32; ++t) {
      if (kPairTables[t].size == 0) continue;
      // Tables that share their codes share their lookup.
      if (t > 16 && t < 24) {
        pairOffset[t] = pairOffset[16];
        pairBits[t] = pairBits[16];
      } else if (t > 24) {
        pairOffset[t] = pairOffset[24];
        pairBits[t] = pairBits[24];
      } else {
        add(kPairTables[t], pairOffset[t], pairBits[t]);
      }
    }
    for (int t = 0; t < 2; ++t) add(kQuadTables[t], quadOffset[t], quadBits[t]);
  }
};

const Lookup& Tables() {
  static const Lookup lookup;
  return lookup;
}

// Decodes one code word from the bit window w (left-aligned); advances `used`.
inline int DecodeSymbol(uint64_t w, int& used, const int32_t* pool, int offset, int bits) {
  int32_t entry = pool[offset + static_cast<int>((w << used) >> (64 - bits))];
  while (entry < 0) {
    used += bits;
    const int32_t node = -entry;
    bits = node & 31;
    entry = pool[(node >> 5) + static_cast<int>((w << used) >> (64 - bits))];
  }
  used += (entry >> 8) & 31;
  return entry & 0xFF;
}

inline uint32_t TakeBits(uint64_t w, int& used, int n) {
  const uint32_t v = static_cast<uint32_t>((w << used) >> (64 - n));
  used += n;
  return v;
}

// The sign bit after a nonzero value, without a branch: whether a value is zero is as
// good as random in real streams, so a branch on it mispredicts often.
inline int32_t Signed(uint64_t w, int& used, int32_t value) {
  const int32_t nonzero = value != 0;
  const int32_t negative = -static_cast<int32_t>(((w << used) >> 63) & static_cast<uint32_t>(nonzero));
  used += nonzero;
  return (value ^ negative) - negative;
}

inline int32_t Escaped(uint64_t w, int& used, int value, int linbits) {
  if (value == 15 && linbits > 0) value += static_cast<int32_t>(TakeBits(w, used, linbits));
  return Signed(w, used, value);
}

}  // namespace

int DecodeSpectrum(BitReader& reader, const HuffmanRegions& regions, int32_t* values) {
  const Lookup& lookup = Tables();
  const int32_t* pool = lookup.pool.data();
  const int bounds[3] = {std::min(regions.region1Start, regions.bigValuesEnd),
                         std::min(regions.region2Start, regions.bigValuesEnd),
                         regions.bigValuesEnd};
  int line = 0;
  for (int region = 0; region < 3; ++region) {
    const int table = regions.tableSelect[region];
    const int end = std::max(bounds[region], line);
    if (kPairTables[table].size == 0) {
      std::fill(values + line, values + end, 0);
      line = end;
      continue;
    }
    const int linbits = kPairTables[table].linbits;
    const int offset = lookup.pairOffset[table];
    const int bits = lookup.pairBits[table];
    for (; line < end; line += 2) {
      // A damaged stream may claim more pairs than its bits hold: the rest stays zero.
      if (reader.Position() > regions.endBit) {
        std::fill(values + line, values + kSpectrumLines, 0);
        return line;
      }
      // One window holds a pair: a code of at most 19 bits, two escapes of at most 13
      // bits and two signs.
      const uint64_t w = reader.Window();
      int used = 0;
      const int xy = DecodeSymbol(w, used, pool, offset, bits);
      values[line] = Escaped(w, used, xy >> 4, linbits);
      values[line + 1] = Escaped(w, used, xy & 15, linbits);
      reader.Skip(used);
    }
  }

  const int quadOffset = lookup.quadOffset[regions.count1Table];
  const int quadBits = lookup.quadBits[regions.count1Table];
  while (line + 4 <= kSpectrumLines && reader.Position() < regions.endBit) {
    const uint64_t w = reader.Window();
    int used = 0;
    const int xy = DecodeSymbol(w, used, pool, quadOffset, quadBits);
    const int quad = ((xy >> 4) << 2) | (xy & 3);
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = Signed(w, used, (quad >> (3 - i)) & 1);
    reader.Skip(used);
    // A quadruple that runs past the end of the granule's bits is not part of it.
    if (reader.Position() > regions.endBit) break;
    std::copy(v, v + 4, values + line);
    line += 4;
  }
  std::fill(values + line, values + kSpectrumLines, 0);
  return line;
}

}  // namespace velmora::sonabus::mp3

// The canonical 44-byte header of the CD-format WAV files the library writes.
#pragma once

#include <cstdint>
#include <cstdio>

namespace velmora::sonabus {

// Writes "RIFF" 0 "WAVEfmt " 16 <CD-format PCM> "data" 0 at the current position.
bool WriteCanonicalHeader(std::FILE* f);
// Writes the sizes of a canonical file holding `dataBytes` of samples at offsets 4 and
// 40; false when a write failed.
bool WriteCanonicalSizes(std::FILE* f, uint64_t dataBytes);
// Writes a 32-bit little-endian value at an offset; false when the write failed.
bool PutU32At(std::FILE* f, long long offset, uint32_t value);

}  // namespace velmora::sonabus

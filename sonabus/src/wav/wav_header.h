// The canonical 44-byte header of the CD-format WAV files the library writes.
#pragma once

#include <cstdint>
#include <cstdio>

namespace sonabus {

// Writes "RIFF" 0 "WAVEfmt " 16 <CD-format PCM> "data" 0 at the current position.
bool WriteCanonicalHeader(std::FILE* f);
// Writes file size - 8 at offset 4 and file size - 44 at offset 40.
void FixCanonicalSizes(std::FILE* f);
// Writes a 32-bit little-endian value at an offset.
void PutU32At(std::FILE* f, long long offset, uint32_t value);

}  // namespace sonabus

/*
 * Builds the 44-byte header in a local buffer with little-endian helpers and writes it in one
 * call. The sizes are left at 0 and patched afterwards at their fixed offsets.
 */
#include "wav/wav_header.h"

#include <algorithm>
#include <cstdint>

#include "core/cd_format.h"
#include "fileio/write.h"

namespace velmora::sonabus {

namespace {
void Put16(uint8_t*& p, uint16_t v) {
  *p++ = v & 0xff;
  *p++ = v >> 8;
}
void Put32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = (v >> (8 * i)) & 0xff;
}
void PutId(uint8_t*& p, const char* id) {
  for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(id[i]);
}
}  // namespace

bool WriteCanonicalHeader(std::FILE* f) {
  uint8_t header[kCanonicalHeaderBytes];
  uint8_t* p = header;
  PutId(p, "RIFF");
  Put32(p, 0);
  PutId(p, "WAVE");
  PutId(p, "fmt ");
  Put32(p, 16);
  // Format tag 1 is integer PCM; the 16 before it is the length of the fmt chunk's body.
  Put16(p, 1);
  Put16(p, kChannels);
  Put32(p, kSampleRate);
  Put32(p, kBytesPerSecond);
  Put16(p, kBytesPerFrame);
  Put16(p, kBitsPerSample);
  PutId(p, "data");
  Put32(p, 0);
  return fileio::WriteAll(f, header, sizeof header);
}

bool PutU32At(std::FILE* f, long long offset, uint32_t value) {
  uint8_t b[4];
  uint8_t* p = b;
  Put32(p, value);
  // The file position is left just after the written field.
  return fseeko(f, offset, SEEK_SET) == 0 && fileio::WriteAll(f, b, 4);
}

bool WriteCanonicalSizes(std::FILE* f, uint64_t dataBytes) {
  // The size fields are 32 bits; a longer render keeps the largest size they hold.
  const uint32_t data = static_cast<uint32_t>(
      std::min<uint64_t>(dataBytes, UINT32_MAX - (kCanonicalHeaderBytes - 8)));
  // Offset 4 holds the RIFF size and offset 40 the data size; for 5,000,000,000 bytes the data
  // field gets UINT32_MAX minus 36.
  return PutU32At(f, 4, data + (kCanonicalHeaderBytes - 8)) && PutU32At(f, 40, data);
}

}  // namespace velmora::sonabus

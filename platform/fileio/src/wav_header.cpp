/*
 * Builds the PCM WAV header as a byte vector at offsets fixed by the fmt chunk length, and patches
 * its two size fields later, either through a stream (seek, then write) or through a descriptor
 * (positioned write). The data chunk header follows the fmt body, so with the 18-byte form it sits
 * two bytes further on.
 */
#include "fileio/wav_header.h"

#include <cstring>

#include "fileio/bytes.h"
#include "fileio/write.h"

namespace velmora::fileio {

std::vector<uint8_t> PcmWavHeader(const WavPcmFormat& format, uint32_t riffSize,
                                  uint32_t dataSize, FmtChunk fmt) {
  constexpr uint16_t kPcmTag = 1;
  const auto fmtBytes = static_cast<uint32_t>(fmt);
  std::vector<uint8_t> h(WavHeaderBytes(fmt), 0);  // the 18-byte form's extra size stays 0
  std::memcpy(h.data(), "RIFF", 4);
  WriteLe32(h.data() + 4, riffSize);
  std::memcpy(h.data() + 8, "WAVE", 4);
  std::memcpy(h.data() + 12, "fmt ", 4);
  WriteLe32(h.data() + 16, fmtBytes);
  WriteLe16(h.data() + 20, kPcmTag);
  WriteLe16(h.data() + 22, format.channels);
  WriteLe32(h.data() + 24, format.sampleRate);
  // Byte rate is the sample rate times the block align: 44100 × 4 = 176400 for the CD format.
  WriteLe32(h.data() + 28, format.sampleRate * format.BlockAlign());
  WriteLe16(h.data() + 32, format.BlockAlign());
  WriteLe16(h.data() + 34, format.bitsPerSample);
  // The data chunk starts at 20 + 16 = 36 or 20 + 18 = 38, putting its size field at 40 or 42, the
  // same values DataSizeOffset gives.
  uint8_t* data = h.data() + 20 + fmtBytes;
  std::memcpy(data, "data", 4);
  WriteLe32(data + 4, dataSize);
  return h;
}

bool WritePcmWavHeader(std::FILE* file, const WavPcmFormat& format, uint32_t riffSize,
                       uint32_t dataSize, FmtChunk fmt) {
  const std::vector<uint8_t> header = PcmWavHeader(format, riffSize, dataSize, fmt);
  return WriteAll(file, header.data(), header.size());
}

bool WriteLe32At(std::FILE* file, long long offset, uint32_t value) {
  uint8_t bytes[4];
  WriteLe32(bytes, value);
  return file != nullptr && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
         WriteAll(file, bytes, sizeof bytes);
}

bool WriteLe32At(int fd, long long offset, uint32_t value) {
  uint8_t bytes[4];
  WriteLe32(bytes, value);
  return WriteAllAt(fd, bytes, sizeof bytes, offset);
}

bool WriteWavSizes(std::FILE* file, uint32_t riffSize, uint32_t dataSize, FmtChunk fmt) {
  // The RIFF size is written first; if that fails, the data size is left untouched.
  return WriteLe32At(file, 4, riffSize) && WriteLe32At(file, DataSizeOffset(fmt), dataSize);
}

bool WriteWavSizes(int fd, uint32_t riffSize, uint32_t dataSize, FmtChunk fmt) {
  return WriteLe32At(fd, 4, riffSize) && WriteLe32At(fd, DataSizeOffset(fmt), dataSize);
}

}  // namespace velmora::fileio

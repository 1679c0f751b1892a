// The one writer of PCM WAV headers: "RIFF" <size> "WAVE", a "fmt " chunk of 16 bytes (or
// 18, ending in a zero extra-format size), then the "data" chunk's header. Each caller
// decides the two size fields, since writers differ in what they put there before the
// data is known and in how they cap sizes beyond 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace velmora::fileio {

struct WavPcmFormat {
  uint16_t channels = 2;
  uint32_t sampleRate = 44100;
  uint16_t bitsPerSample = 16;

  uint16_t BlockAlign() const { return static_cast<uint16_t>(channels * bitsPerSample / 8); }
};

// PCM, 2 channels, 16 bits, 44100 Hz.
inline constexpr WavPcmFormat kCdWavFormat{};

// The length of the fmt chunk's body.
enum class FmtChunk : uint32_t { kPcm16 = 16, kPcm18 = 18 };

inline constexpr size_t WavHeaderBytes(FmtChunk fmt = FmtChunk::kPcm16) {
  return 12 + 8 + static_cast<size_t>(fmt) + 8;
}
// The usual header: 44 bytes.
inline constexpr size_t kWavHeaderBytes = WavHeaderBytes(FmtChunk::kPcm16);

// Offset of the data chunk's size field (the RIFF size field is at 4).
inline constexpr long long DataSizeOffset(FmtChunk fmt = FmtChunk::kPcm16) {
  return static_cast<long long>(WavHeaderBytes(fmt)) - 4;
}

// The header's bytes with the size fields as given.
std::vector<uint8_t> PcmWavHeader(const WavPcmFormat& format, uint32_t riffSize,
                                  uint32_t dataSize, FmtChunk fmt = FmtChunk::kPcm16);

// Writes the header at the stream's position; false when not every byte went in.
bool WritePcmWavHeader(std::FILE* file, const WavPcmFormat& format, uint32_t riffSize,
                       uint32_t dataSize, FmtChunk fmt = FmtChunk::kPcm16);

// Writes the RIFF size at offset 4 and the data size into the data chunk's header of a
// header written with `fmt`; the stream is left after the data size. False when a seek
// or a write failed.
bool WriteWavSizes(std::FILE* file, uint32_t riffSize, uint32_t dataSize,
                   FmtChunk fmt = FmtChunk::kPcm16);

// As above, through a descriptor with positioned writes (its position does not move).
bool WriteWavSizes(int fd, uint32_t riffSize, uint32_t dataSize, FmtChunk fmt = FmtChunk::kPcm16);

// Writes `value` little-endian at `offset`; the stream is left after it.
bool WriteLe32At(std::FILE* file, long long offset, uint32_t value);
// As above, through a descriptor with a positioned write.
bool WriteLe32At(int fd, long long offset, uint32_t value);

}  // namespace velmora::fileio

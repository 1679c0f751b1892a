// Writing and reading RIFF WAVE files for tests, including deliberately odd ones:
// any format tag, extra format bytes, odd-sized chunks, extra chunks before or after
// the data, and size fields that lie.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

struct Chunk {
  std::string id;                        // four characters
  Bytes data;
  std::optional<uint32_t> declaredSize;  // written instead of data.size() when set
};

struct WavSpec {
  uint16_t formatTag = 1;  // 1 = PCM
  uint16_t channels = 2;
  uint32_t sampleRate = 44100;
  uint16_t bitsPerSample = 16;
  std::optional<uint16_t> blockAlign;       // default: channels * bits / 8
  std::optional<uint32_t> avgBytesPerSec;   // default: rate * blockAlign
  bool writeCbSize = false;                 // 18-byte fmt with cbSize (and extra bytes)
  Bytes fmtExtra;                           // bytes after cbSize; cbSize = their count
  std::optional<uint32_t> fmtDeclaredSize;  // fmt chunk size field override
  std::vector<Chunk> chunksBeforeFmt;
  std::vector<Chunk> chunksBeforeData;
  std::vector<Chunk> chunksAfterData;
  std::optional<uint32_t> dataDeclaredSize;
  std::optional<uint32_t> riffDeclaredSize;
  bool padOddChunks = true;  // false: odd-sized chunks without their pad byte, as some writers do
};

// The whole file image. Odd-sized chunks get their pad byte, as RIFF requires, unless
// spec.padOddChunks is false.
Bytes BuildWav(const WavSpec& spec, const Bytes& data);
void WriteWav(const std::filesystem::path& path, const WavSpec& spec, const Bytes& data);

// Plain PCM files from samples.
void WritePcm16Wav(const std::filesystem::path& path, uint32_t rate, uint16_t channels,
                   const std::vector<int16_t>& samples);
void WritePcm8Wav(const std::filesystem::path& path, uint32_t rate, uint16_t channels,
                  const std::vector<uint8_t>& samples);

struct WavFile {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  Bytes fmt;                  // the whole fmt chunk body
  Bytes data;                 // the data chunk body (clipped to the file)
  std::vector<Chunk> chunks;  // every chunk in file order, with declared sizes
  uint32_t riffSize = 0;
  uint32_t dataDeclaredSize = 0;

  // 16-bit PCM data as samples (interleaved).
  std::vector<int16_t> Samples16() const;
};

// Reads any RIFF WAVE file; nullopt when it is not one (no RIFF/WAVE, no fmt or data).
std::optional<WavFile> ReadWav(const std::filesystem::path& path);

Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);

// Little-endian helpers for building records by hand.
void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);
uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);

Bytes ToBytes(const std::vector<int16_t>& samples);
std::vector<int16_t> ToSamples(const Bytes& bytes);

}  // namespace testsupport

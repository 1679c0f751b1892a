/*
 * Builds RIFF WAVE images byte by byte and parses them back chunk by chunk, with every integer
 * little-endian. BuildWav assembles the fmt body from a WavSpec, wraps each body with PutChunk,
 * and lets each size field be overridden, so tests can write headers that disagree with the
 * contents. ReadWav trusts declared sizes only up to the end of the file and keeps every chunk it
 * passes.
 */
#include "testsupport/wav.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

// Low byte first: 0x1234 is written as 0x34, then 0x12. PutU32 and the Get functions use the same
// order.
void PutU16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(Bytes& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

namespace {

void PutId(Bytes& out, const std::string& id) {
  // Throws std::invalid_argument, because a wrong-length id would shift every later offset.
  if (id.size() != 4) throw std::invalid_argument("chunk id must have four characters: " + id);
  out.insert(out.end(), id.begin(), id.end());
}

void PutChunk(Bytes& out, const std::string& id, const Bytes& body,
              std::optional<uint32_t> declared, bool pad = true) {
  PutId(out, id);
  // The declared size replaces only the header field. The whole body is still written, and the pad
  // byte is never counted in the size.
  PutU32(out, declared.value_or(static_cast<uint32_t>(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  if (pad && body.size() % 2 != 0) out.push_back(0);
}

}  // namespace

Bytes BuildWav(const WavSpec& spec, const Bytes& data) {
  // The default block size is one frame: 2 channels of 16 bits give 4, which makes the default
  // byte rate 44100 * 4 = 176400.
  const uint16_t blockAlign =
      spec.blockAlign.value_or(static_cast<uint16_t>(spec.channels * spec.bitsPerSample / 8));
  Bytes fmt;
  PutU16(fmt, spec.formatTag);
  PutU16(fmt, spec.channels);
  PutU32(fmt, spec.sampleRate);
  PutU32(fmt, spec.avgBytesPerSec.value_or(spec.sampleRate * blockAlign));
  PutU16(fmt, blockAlign);
  PutU16(fmt, spec.bitsPerSample);
  // Adding cbSize makes the record 18 bytes plus the extra bytes. With neither option, it stays
  // the plain 16-byte PCM form.
  if (spec.writeCbSize || !spec.fmtExtra.empty()) {
    PutU16(fmt, static_cast<uint16_t>(spec.fmtExtra.size()));
    fmt.insert(fmt.end(), spec.fmtExtra.begin(), spec.fmtExtra.end());
  }

  Bytes body;
  PutId(body, "WAVE");
  for (const Chunk& c : spec.chunksBeforeFmt) PutChunk(body, c.id, c.data, c.declaredSize, spec.padOddChunks);
  PutChunk(body, "fmt ", fmt, spec.fmtDeclaredSize, spec.padOddChunks);
  for (const Chunk& c : spec.chunksBeforeData) PutChunk(body, c.id, c.data, c.declaredSize, spec.padOddChunks);
  PutChunk(body, "data", data, spec.dataDeclaredSize, spec.padOddChunks);
  for (const Chunk& c : spec.chunksAfterData) PutChunk(body, c.id, c.data, c.declaredSize, spec.padOddChunks);

  Bytes file;
  PutId(file, "RIFF");
  // The default RIFF size counts everything after this field, starting with WAVE. For a canonical
  // file that is 36 plus the data size, and the file is 8 bytes longer.
  PutU32(file, spec.riffDeclaredSize.value_or(static_cast<uint32_t>(body.size())));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

void WriteWav(const std::filesystem::path& path, const WavSpec& spec, const Bytes& data) {
  WriteFileBytes(path, BuildWav(spec, data));
}

Bytes ToBytes(const std::vector<int16_t>& samples) {
  Bytes out;
  out.reserve(samples.size() * 2);
  for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

std::vector<int16_t> ToSamples(const Bytes& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(GetU16(&bytes[2 * i]));
  return out;
}

void WritePcm16Wav(const std::filesystem::path& path, uint32_t rate, uint16_t channels,
                   const std::vector<int16_t>& samples) {
  WavSpec spec;
  spec.channels = channels;
  spec.sampleRate = rate;
  spec.bitsPerSample = 16;
  WriteWav(path, spec, ToBytes(samples));
}

void WritePcm8Wav(const std::filesystem::path& path, uint32_t rate, uint16_t channels,
                  const std::vector<uint8_t>& samples) {
  WavSpec spec;
  spec.channels = channels;
  spec.sampleRate = rate;
  spec.bitsPerSample = 8;
  WriteWav(path, spec, Bytes(samples.begin(), samples.end()));
}

std::vector<int16_t> WavFile::Samples16() const { return ToSamples(data); }

std::optional<WavFile> ReadWav(const std::filesystem::path& path) {
  const Bytes file = ReadFileBytes(path);
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  WavFile wav;
  wav.riffSize = GetU32(file.data() + 4);
  bool haveFmt = false, haveData = false;
  size_t pos = 12;
  // Stops when fewer than 8 bytes remain for a chunk header.
  while (pos + 8 <= file.size()) {
    Chunk chunk;
    chunk.id.assign(reinterpret_cast<const char*>(file.data() + pos), 4);
    const uint32_t declared = GetU32(file.data() + pos + 4);
    chunk.declaredSize = declared;
    const size_t start = pos + 8;
    // A declared size that reaches past the file is clipped to the bytes present, while
    // declaredSize keeps the header's value.
    const size_t available = std::min<size_t>(declared, file.size() - start);
    chunk.data.assign(file.begin() + static_cast<long>(start),
                      file.begin() + static_cast<long>(start + available));
    // A later fmt chunk overwrites an earlier one. One shorter than 16 bytes appears only in
    // chunks.
    if (chunk.id == "fmt " && chunk.data.size() >= 16) {
      const uint8_t* f = chunk.data.data();
      wav.formatTag = GetU16(f);
      wav.channels = GetU16(f + 2);
      wav.sampleRate = GetU32(f + 4);
      wav.avgBytesPerSec = GetU32(f + 8);
      wav.blockAlign = GetU16(f + 12);
      wav.bitsPerSample = GetU16(f + 14);
      wav.fmt = chunk.data;
      haveFmt = true;
    } else if (chunk.id == "data" && !haveData) {
      wav.data = chunk.data;
      wav.dataDeclaredSize = declared;
      haveData = true;
    }
    wav.chunks.push_back(std::move(chunk));
    // Skips the declared size plus one pad byte when that size is odd. A declared size larger than
    // the file moves pos past the end and ends the loop.
    pos = start + static_cast<size_t>(declared) + (declared % 2);
  }
  if (!haveFmt || !haveData) return std::nullopt;
  return wav;
}

Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Throws instead of returning empty bytes when the file cannot be opened.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("short write to " + path.string());
}

}  // namespace testsupport

// Opening a WAV file for the encoding job: its fmt body and the position of its samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fileio/open.h"
#include "mp3codec.h"

namespace velmora::mp3codec {

// A WAV file opened for reading, positioned at its first sample byte.
struct WaveSource {
  fileio::StdioFile file;
  std::vector<uint8_t> format;  // the whole fmt chunk body as stored
  uint32_t dataSize = 0;        // the data chunk's size field
  uint64_t availableBytes = 0;  // bytes from the first sample byte to the end of the file

  // The first 18 bytes of the fmt body, zeros where the body is shorter.
  WaveFormatInfo FormatInfo() const;
};

// Reads the RIFF fields, the fmt body and up to eight chunk headers looking for "data";
// an odd-sized chunk may or may not be followed by its pad byte. Only a regular file is
// opened. Returns MP3_ENCODE_OK, MP3_ENCODE_SOURCE_NOT_OPENED, MP3_ENCODE_HEADER_TOO_SHORT
// or MP3_ENCODE_NO_DATA_CHUNK.
int32_t OpenWaveSource(const std::string& path, WaveSource* source);

}  // namespace velmora::mp3codec

namespace velmora::mp3codec {

// Reads the header of the WAV file at `path` and fills `info` (when not null) with the
// first 18 bytes of its fmt body; the file is closed again. Codes as OpenWaveSource.
int32_t ReadWaveInfo(const std::string& path, WaveFormatInfo* info);

}  // namespace velmora::mp3codec

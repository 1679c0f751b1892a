// What the properties show of a WMA file, read through FFmpeg's container reader.
#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

struct WmaInfo {
  QString title, artist, comment, album, year, url;  // each at most 200 characters
  int32_t durationMs = 0;
  int32_t bitsPerSecond = 0;
  int32_t isProtected = 0;
  int32_t sampleRate = 0;
  int32_t bitsPerSample = 0;
  int32_t channels = 0;
};

// False when the file cannot be opened as a media file; the record then stays empty.
bool ReadWmaInfo(const QString& path, WmaInfo* info);

}  // namespace velmora

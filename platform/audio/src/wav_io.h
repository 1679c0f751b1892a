// The small RIFF WAVE reading and appending the virtual device needs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fileio/open.h"
#include "velmora/audio.h"

namespace velmora::audio::detail {

struct PcmData {
  PcmFormat format;
  std::vector<uint8_t> bytes;
};

// Reads a PCM WAV file (8 or 16 bits, any channel count up to 2); nullopt otherwise.
std::optional<PcmData> ReadPcmWav(const std::string& path);

// Converts PCM to another rate, channel count and sample size (nearest sample for the
// rate; mono becomes both channels, stereo becomes their average).
std::vector<uint8_t> ConvertPcm(const PcmData& source, const PcmFormat& target);

// A WAV file that grows at its end. Opening one that already holds sound of the same
// format continues after it; any other file at that path is replaced. The header's
// sizes are brought up to date as sound arrives and when the last user lets go.
class WavAppender {
 public:
  // One appender per path and format, shared by every stream that plays into it.
  static std::shared_ptr<WavAppender> Open(const std::string& path, const PcmFormat& format);
  ~WavAppender();
  WavAppender(const WavAppender&) = delete;
  WavAppender& operator=(const WavAppender&) = delete;

  const PcmFormat& Format() const { return format_; }
  void Append(const uint8_t* data, size_t bytes);

 private:
  WavAppender(fileio::StdioFile file, const PcmFormat& format, uint32_t dataBytes);
  void UpdateSizes();

  std::mutex mutex_;
  fileio::StdioFile file_;
  const PcmFormat format_;
  uint32_t dataBytes_;
  uint32_t appendsSinceUpdate_ = 0;
};

}  // namespace velmora::audio::detail

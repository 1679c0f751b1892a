// Helpers of the MP3 tests: making MP3 files with lame, walking their frames, and
// running DecodeMP3 into a WAV file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <testsupport/tempdir.h>
#include <testsupport/tools.h>
#include <testsupport/wav.h>

#include "sonabus.h"

namespace mp3test {

// The block the frame counter reads per frame.
constexpr size_t kBlockBytes = 1441;

struct Frame {
  size_t offset = 0;
  size_t length = 0;  // including padding
  int channels = 0;
  int samplesPerChannel = 0;  // 1152 or 576
  int sampleRate = 0;
};

inline int HeaderRate(const uint8_t* h) {
  static const int kRates[3] = {44100, 48000, 32000};
  const int index = (h[2] >> 2) & 3;
  if (index == 3) return 0;
  const bool mpeg1 = (h[1] >> 3) & 1;
  const bool mpeg25 = (h[1] >> 4) == 0xE;
  return kRates[index] / (mpeg1 ? 1 : 2) / (mpeg25 ? 2 : 1);
}

// Layer III frames from `start` on, found by following the header lengths; stops at the
// first position that does not hold a Layer III header. A free-format stream needs its
// frame length without padding.
inline std::vector<Frame> WalkFrames(const testsupport::Bytes& bytes, size_t start = 0,
                                     size_t freeFormatLength = 0) {
  static const int kMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kLsf[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  std::vector<Frame> frames;
  size_t pos = start;
  while (pos + 4 <= bytes.size()) {
    const uint8_t* h = bytes.data() + pos;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || ((h[1] >> 1) & 3) != 1) break;
    const bool mpeg1 = (h[1] >> 3) & 1;
    const int rate = HeaderRate(h);
    const int bitrateIndex = h[2] >> 4;
    if (rate == 0 || bitrateIndex == 15) break;
    Frame f;
    f.offset = pos;
    f.sampleRate = rate;
    f.channels = (h[3] >> 6) == 3 ? 1 : 2;
    f.samplesPerChannel = mpeg1 ? 1152 : 576;
    const size_t padding = (h[2] >> 1) & 1;
    if (bitrateIndex == 0) {
      if (freeFormatLength == 0) break;
      f.length = freeFormatLength + padding;
    } else {
      const int kbps = mpeg1 ? kMpeg1[bitrateIndex] : kLsf[bitrateIndex];
      f.length = static_cast<size_t>((mpeg1 ? 144000 : 72000) * kbps / rate) + padding;
    }
    frames.push_back(f);
    pos += f.length;
  }
  return frames;
}

// How many of the frames DecodeMP3 decodes: every frame that lies whole in the file.
inline size_t WholeFrames(const std::vector<Frame>& frames, size_t fileSize) {
  size_t n = 0;
  while (n < frames.size() && frames[n].offset + frames[n].length <= fileSize) ++n;
  return n;
}

// Frames whose first granule's first channel uses short blocks (window switching with
// block type 2), read from the side information.
inline size_t ShortBlockGranules(const testsupport::Bytes& bytes, const std::vector<Frame>& frames) {
  size_t count = 0;
  for (const Frame& f : frames) {
    const uint8_t* h = bytes.data() + f.offset;
    const bool mpeg1 = (h[1] >> 3) & 1;
    const size_t side = f.offset + 4 + ((h[1] & 1) == 0 ? 2 : 0);
    // Bits before window_switching_flag of granule 0, channel 0.
    const int skip = mpeg1 ? 9 + (f.channels == 1 ? 5 : 3) + 4 * f.channels + 12 + 9 + 8 + 4
                           : 8 + (f.channels == 1 ? 1 : 2) + 12 + 9 + 8 + 9;
    auto bit = [&](int n) { return (bytes[side + n / 8] >> (7 - n % 8)) & 1; };
    if (side + 16 >= bytes.size()) break;
    if (bit(skip) && bit(skip + 1) == 1 && bit(skip + 2) == 0) ++count;
  }
  return count;
}

inline bool HaveReferenceTools() {
  return testsupport::HaveTool("lame") && testsupport::HaveTool("mpg123");
}

// Encodes a WAV file with lame (no info tag, so every frame carries audio).
inline bool Lame(const std::vector<std::string>& options, const std::filesystem::path& wav,
                 const std::filesystem::path& mp3) {
  std::vector<std::string> argv = {"lame", "-t", "--quiet"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(wav.string());
  argv.push_back(mp3.string());
  const testsupport::ToolResult r = testsupport::RunTool(argv);
  return r.exitCode == 0 && std::filesystem::exists(mp3);
}

// Runs DecodeMP3 and reads the WAV file it wrote.
inline std::optional<testsupport::WavFile> DecodeToWav(const std::filesystem::path& mp3,
                                                       const std::filesystem::path& wav,
                                                       ProgressCallback callback = nullptr) {
  if (DecodeMP3(mp3.c_str(), wav.c_str(), callback) != 1) return std::nullopt;
  return testsupport::ReadWav(wav);
}

}  // namespace mp3test

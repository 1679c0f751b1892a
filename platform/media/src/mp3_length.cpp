/*
 * Finds the exact sound length of an MP3 from its first Layer III frame. It skips an ID3v2 tag and
 * scans up to 64 KiB for a frame header. It then reads the Xing or Info header that follows the
 * frame's side information, and after it the encoder record with its 12-bit delay and padding. The
 * length is frame count times samples per frame, minus delay and padding. Any departure from that
 * layout yields frames -1, so the caller keeps its own estimate.
 */
#include "mp3_length.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace velmora::media::detail {
namespace {

// The first frame lies within this many bytes after an ID3v2 tag.
constexpr size_t kSearchBytes = 65536;
// An ID3v2 header and its optional footer are both ten bytes long.
constexpr size_t kId3HeaderBytes = 10;
constexpr uint8_t kId3FooterFlag = 0x10;
constexpr uint32_t kXingFramesFlag = 0x1, kXingBytesFlag = 0x2, kXingTocFlag = 0x4,
                   kXingScaleFlag = 0x8;
constexpr size_t kTocBytes = 100;
// From the encoder name to the 12+12-bit delay/padding field of the encoder record:
// name (9), revision (1), low-pass (1), replay gain (8), flags (1), ABR rate (1).
constexpr size_t kDelayOffset = 21;
constexpr size_t kDelayBytes = 3;

// The row comes from the MPEG version and the column from the header's 2-bit rate index; index 3
// is rejected before any lookup.
const uint32_t kRates[3][3] = {{44100, 48000, 32000},   // MPEG-1
                               {22050, 24000, 16000},   // MPEG-2
                               {11025, 12000, 8000}};   // MPEG-2.5

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

Mp3Length ReadMp3Length(const std::string& path) {
  Mp3Length none;
  std::ifstream file(path, std::ios::binary);
  if (!file) return none;
  std::vector<uint8_t> head(kId3HeaderBytes);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // A file shorter than ten bytes gives no result.
  if (file.gcount() != static_cast<std::streamsize>(kId3HeaderBytes)) return none;
  size_t start = 0;
  if (std::memcmp(head.data(), "ID3", 3) == 0) {
    // The tag size is syncsafe, seven bits per byte. Bytes 00 00 02 01 give (2 << 7) | 1 = 257, so
    // the frame search starts at 10 + 257 = 267, or at 277 with a footer.
    const size_t tagBytes = (size_t{head[6] & 0x7Fu} << 21) | (size_t{head[7] & 0x7Fu} << 14) |
                            (size_t{head[8] & 0x7Fu} << 7) | (head[9] & 0x7Fu);
    start = kId3HeaderBytes + tagBytes + ((head[5] & kId3FooterFlag) ? kId3HeaderBytes : 0);
  }
  std::vector<uint8_t> data(kSearchBytes);
  // Resets the stream's state flags so that the seek and the second read can go ahead.
  file.clear();
  file.seekg(static_cast<std::streamoff>(start));
  file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Only the bytes actually read are searched, so a short file shrinks the window.
  data.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));

  for (size_t at = 0; at + 4 <= data.size(); ++at) {
    const uint8_t* h = data.data() + at;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) continue;
    const int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (h[1] >> 1) & 3;    // 1 = Layer III
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    // Rejects a reserved version, layers other than III, free-format or invalid bitrates and a
    // reserved rate, treating such bytes as a false sync.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
      continue;
    }
    const bool mpeg1 = version == 3;
    const bool mono = (h[3] >> 6) == 3;
    // Side information per the MPEG layout is 32 bytes for MPEG-1 stereo, 17 for MPEG-1 mono or
    // MPEG-2/2.5 stereo, and 9 for MPEG-2/2.5 mono; the tag sits right after it.
    const size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const size_t tagAt = at + 4 + sideInfo;
    // The first acceptable header decides the outcome: with no tag there, the search ends with
    // none instead of trying later frames.
    if (tagAt + 8 > data.size()) return none;
    const uint8_t* tag = data.data() + tagAt;
    if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) return none;
    const uint32_t flags = BigEndian32(tag + 4);
    if ((flags & kXingFramesFlag) == 0) return none;
    size_t p = tagAt + 8;
    if (p + 4 > data.size()) return none;
    const int64_t frameCount = BigEndian32(data.data() + p);
    p += 4;
    // Optional fields are present only when their flag is set, so the encoder record's offset
    // depends on the flags; with all three set it lies 108 bytes past the frame count.
    if (flags & kXingBytesFlag) p += 4;
    if (flags & kXingTocFlag) p += kTocBytes;
    if (flags & kXingScaleFlag) p += 4;
    if (p + kDelayOffset + kDelayBytes > data.size()) return none;
    const uint8_t* encoder = data.data() + p;
    if (std::memcmp(encoder, "LAME", 4) != 0 && std::memcmp(encoder, "Lavf", 4) != 0 &&
        std::memcmp(encoder, "Lavc", 4) != 0) {
      return none;
    }
    const uint8_t* delays = encoder + kDelayOffset;
    // The delay is the top 12 bits of the three bytes and the padding the bottom 12. Bytes 24 01
    // 2C give a delay of 0x240 = 576 and padding of 0x12C = 300.
    const int64_t delay = (int64_t{delays[0]} << 4) | (delays[1] >> 4);
    const int64_t padding = (int64_t{delays[1] & 0x0Fu} << 8) | delays[2];
    const int64_t samplesPerFrame = mpeg1 ? 1152 : 576;
    // For 100 MPEG-1 frames with that delay and padding, 100 × 1152 − 576 − 300 = 114324 frames.
    const int64_t frames = frameCount * samplesPerFrame - delay - padding;
    if (frames <= 0) return none;
    Mp3Length length;
    length.frames = frames;
    // MPEG-2 uses row 1 and MPEG-2.5 uses row 2.
    length.sampleRate = kRates[mpeg1 ? 0 : (version == 2 ? 1 : 2)][rateIndex];
    return length;
  }
  return none;
}

}  // namespace velmora::media::detail

/*
 * Parses MPEG audio frame headers from raw bytes. SyncAt recognizes the 12-bit or 11-bit sync, and
 * DecodeHeaderFields splits four bytes into FrameHeader fields without checking them. ParseHeader
 * finds the first sync in a block, decodes it and attaches a frame length. That length comes from
 * the bit-rate table and the sampling rate divided by 50, or, for bitrate index 0, from the
 * distance to the next header in the block that repeats the first two bytes. ValidHeaderAt is a
 * stricter field test, and Id3v2TagBytes measures an ID3v2 tag at the start of a buffer; the
 * functions that take only a pointer read up to four bytes at p, which the caller must provide.
 */
#include "mp3/frame_header.h"

namespace velmora::sonabus::mp3 {
namespace {

// Bit rates in kbit/s by [ID][layer - 1][bitrate index]; ID 0 serves MPEG-2 and 2.5.
constexpr int32_t kBitrates[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};

// Table sampling frequencies of each ID's row divided by 50.
constexpr int32_t kRateOver50[2][3] = {{441, 480, 320}, {882, 960, 640}};
constexpr int32_t kSampleRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

constexpr int kFreeFormatSearchLimit = 2000;
constexpr int kMinFreeFormatDistance = 24;

// layerCode 3 gives Layer 1 and 1 gives Layer 3; the reserved code 0 gives 4, which
// LengthFromBitrate rejects with -1.
int LayerNumber(const FrameHeader& h) { return 4 - h.layerCode; }  // 1, 2 or 3

int32_t LengthFromBitrate(const FrameHeader& h, int32_t kbps) {
  if (h.samplingIndex == 3) return -1;
  const int32_t rate50 = kRateOver50[h.id][h.samplingIndex];
  switch (LayerNumber(h)) {
    case 1:
      return (kbps * 240 / rate50) * 4;
    case 2:
      return kbps * 2880 / rate50;
    case 3:
      // MPEG-1 at 128 kbit/s and 44100 Hz gives 128 * 2880 / 882 = 417 bytes; for MPEG-2.5, 2880
      // over its row's doubled rate equals 1440 over the real rate.
      if (h.id == 1 || h.IsMpeg25()) return kbps * 2880 / rate50;
      return kbps * 1440 / rate50;
    default:
      return -1;
  }
}

// Free format: the length is the distance to the next frame that starts with the same
// two header bytes, confirmed by every further frame inside the block.
int32_t FreeFormatLength(const uint8_t* block, int size, int start, const FrameHeader& h) {
  const uint8_t b0 = block[start];
  const uint8_t b1 = block[start + 1];
  const int paddingUnit = LayerNumber(h) == 1 ? 4 : 1;
  for (int d = kMinFreeFormatDistance; d + 1 < kFreeFormatSearchLimit; ++d) {
    const int at = start + d;
    if (at + 1 >= size) break;
    if (block[at] != b0 || block[at + 1] != b1) continue;
    // The padding of the frame at start lengthens the first distance, so it is taken off to leave
    // the unpadded length.
    const int32_t candidate = d - h.paddingBit * paddingUnit;
    if (candidate < 1) continue;
    bool confirmed = true;
    int pos = at;
    while (pos + 2 < size) {
      // Each further frame's own padding bit, read from its third header byte, sets the step to
      // the next one.
      const int padding = (block[pos + 2] >> 1) & 1;
      pos += candidate + padding * paddingUnit;
      // Running off the block ends the check with the candidate still confirmed, so one repetition
      // inside the block can be enough.
      if (pos + 1 >= size) break;
      if (block[pos] != b0 || block[pos + 1] != b1) {
        confirmed = false;
        break;
      }
    }
    if (confirmed) return candidate;
  }
  return 0;
}

}  // namespace

int32_t SyncAt(const uint8_t* p) {
  if (p[0] != 0xFF) return 0;
  const int high = p[1] >> 4;
  // High nibble F is the 12-bit sync and E the 11-bit MPEG-2.5 sync; p[1] must be readable.
  if (high == 0xF) return 1;
  if (high == 0xE) return 2;
  return 0;
}

int32_t FrameHeader::SampleRate() const {
  if (samplingIndex < 0 || samplingIndex > 2 || id < 0 || id > 1) return 0;
  const int32_t rate = kSampleRates[id][samplingIndex];
  // For MPEG-2.5 the row's rate is halved, so 22050 becomes 11025.
  return IsMpeg25() ? rate / 2 : rate;
}

int32_t FrameHeader::Layer3BitrateKbps() const {
  // Layer III's row is used whatever the header's layer, and the masks keep both indexes inside
  // the table.
  return kBitrates[id & 1][2][bitrateIndex & 15];
}

bool ValidHeaderAt(const uint8_t* p) {
  const int32_t sync = SyncAt(p);
  if (sync == 0) return false;
  // With the 11-bit sync the ID bit must be 0: the other combination is reserved.
  if (sync == 2 && ((p[1] >> 3) & 1) != 0) return false;
  const int layer = (p[1] >> 1) & 3;
  const int bitrateIndex = p[2] >> 4;
  const int samplingIndex = (p[2] >> 2) & 3;
  return layer != 0 && bitrateIndex != 15 && samplingIndex != 3;
}

uint32_t Id3v2TagBytes(const uint8_t* b, size_t size) {
  constexpr size_t kHeaderBytes = 10;
  constexpr uint8_t kFooterFlag = 0x10;
  if (size < kHeaderBytes || b[0] != 'I' || b[1] != 'D' || b[2] != '3') return 0;
  // Version and revision are never 0xFF; the size is four 7-bit bytes.
  if (b[3] == 0xFF || b[4] == 0xFF) return 0;
  if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return 0;
  // The size is four 7-bit groups: bytes 0, 0, 2, 1 give 2 << 7 | 1 = 257, so the tag takes 267
  // bytes, or 277 with a footer.
  const uint32_t body = uint32_t{b[6]} << 21 | uint32_t{b[7]} << 14 | uint32_t{b[8]} << 7 | b[9];
  const uint32_t footer = (b[5] & kFooterFlag) != 0 ? kHeaderBytes : 0;
  return static_cast<uint32_t>(kHeaderBytes) + body + footer;
}

FrameHeader DecodeHeaderFields(const uint8_t* p) {
  FrameHeader h;
  h.syncKind = SyncAt(p);
  h.id = (p[1] >> 3) & 1;
  h.layerCode = (p[1] >> 1) & 3;
  h.protectionBit = p[1] & 1;
  h.bitrateIndex = p[2] >> 4;
  h.samplingIndex = (p[2] >> 2) & 3;
  h.paddingBit = (p[2] >> 1) & 1;
  h.privateBit = p[2] & 1;
  h.mode = p[3] >> 6;
  h.modeExtension = (p[3] >> 4) & 3;
  h.copyright = (p[3] >> 3) & 1;
  h.original = (p[3] >> 2) & 1;
  h.emphasis = p[3] & 3;
  return h;
}

int32_t FrameLengthFromTables(const FrameHeader& h) {
  if (h.layerCode < 1 || h.layerCode > 3) return -1;
  // Free format (index 0) and index 15 have no table length and give -1.
  if (h.bitrateIndex < 1 || h.bitrateIndex > 14) return -1;
  return LengthFromBitrate(h, kBitrates[h.id][LayerNumber(h) - 1][h.bitrateIndex]);
}

ParsedHeader ParseHeader(const uint8_t* block, int size) {
  ParsedHeader result;
  int start = -1;
  for (int i = 0; i + 1 < size; ++i) {
    if (SyncAt(block + i) != 0) {
      start = i;
      break;
    }
  }
  // All four header bytes must lie inside the block before they are decoded.
  if (start < 0 || start + 4 > size) return result;
  const FrameHeader h = DecodeHeaderFields(block + start);
  if (h.layerCode < 1 || h.layerCode > 3) return result;
  if (h.bitrateIndex == 0) {
    // A free-format header with sampling index 3 is reported found but with length -1, so callers
    // must check frameLength as well as found.
    if (h.samplingIndex == 3) {
      result.found = true;
      result.header = h;
      result.frameLength = -1;
      return result;
    }
    const int32_t length = FreeFormatLength(block, size, start, h);
    if (length < 1) return result;
    result.frameLength = length;
  } else {
    // The table length can still be -1 for sampling index 3, yet found is set below, so
    // frameLength must be checked here too.
    result.frameLength = FrameLengthFromTables(h);
  }
  result.found = true;
  result.header = h;
  return result;
}

}  // namespace velmora::sonabus::mp3

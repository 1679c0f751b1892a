// MPEG audio frame headers: the sync pattern, the 13 header fields, the bit-rate and
// sampling-rate tables and the frame length of every layer, free format included.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::sonabus::mp3 {

// The longest MPEG-1 Layer III frame (320 kbit/s at 32 kHz with its padding byte);
// every file read of the MP3 functions is one block of this size.
constexpr int kBlockBytes = 1441;

enum class SyncKind : int32_t { kNone = 0, kMpeg = 1, kMpeg25 = 2 };

// 1 for the 12-bit sync, 2 for the 11-bit MPEG-2.5 sync, 0 for none.
int32_t SyncAt(const uint8_t* p);

struct FrameHeader {
  int32_t syncKind = 0;
  int32_t id = 0;             // 1 = MPEG-1, 0 = MPEG-2 or 2.5
  int32_t layerCode = 0;      // 1 = Layer III, 2 = Layer II, 3 = Layer I
  int32_t protectionBit = 0;  // 0 = a CRC follows the header
  int32_t bitrateIndex = 0;
  int32_t samplingIndex = 0;
  int32_t paddingBit = 0;
  int32_t privateBit = 0;
  int32_t mode = 0;           // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int32_t modeExtension = 0;
  int32_t copyright = 0;
  int32_t original = 0;
  int32_t emphasis = 0;

  bool IsMpeg25() const { return syncKind == 2; }
  int Channels() const { return mode == 3 ? 1 : 2; }
  // Sampling rate in Hz (halved for MPEG-2.5), 0 for the invalid index 3.
  int32_t SampleRate() const;
  // Layer III bit rate of the header's ID in kbit/s (0 for free format or index 15).
  int32_t Layer3BitrateKbps() const;
  // 0 = MPEG-1, 1 = MPEG-2, 2 = MPEG-2.5: the row of the per-version tables.
  int VersionRow() const { return id == 1 ? 0 : (IsMpeg25() ? 2 : 1); }
};

// True when the four bytes at p are a frame header whose fields are all usable: a sync,
// a version that exists, a layer, a bit-rate index other than 15 and a sampling index
// other than 3. Bytes inside pictures and tags often pass the sync test alone.
bool ValidHeaderAt(const uint8_t* p);

// Size of the ID3v2 tag at the start of `bytes` (header, body and footer), 0 when there
// is none; `size` must be at least 10 for a tag to be seen.
uint32_t Id3v2TagBytes(const uint8_t* bytes, size_t size);

// Decodes the four header bytes at p (p must start with a sync).
FrameHeader DecodeHeaderFields(const uint8_t* p);

// Frame length without the padding byte for a header with bitrate index 1..14, in
// integer arithmetic; negative for sampling index 3 or an invalid layer.
int32_t FrameLengthFromTables(const FrameHeader& header);

struct ParsedHeader {
  bool found = false;
  FrameHeader header;
  int32_t frameLength = 0;  // below 1 means none
};

// Searches the block from offset 0 for the first sync and decodes the header there;
// a free-format header's length is found by looking for its repetitions in the block.
ParsedHeader ParseHeader(const uint8_t* block, int size);

}  // namespace velmora::sonabus::mp3

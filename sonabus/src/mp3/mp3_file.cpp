#include "mp3/mp3_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "mp3/frame_header.h"
#include "mp3/layer3.h"

namespace sonabus::mp3 {
namespace {

constexpr int kWavHeaderBytes = 44;
constexpr int kLayer3Code = 1;
constexpr int kLayer2Code = 2;
constexpr int kProgressEveryFrames = 5;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// What the decoder was set up with.
struct DecoderInfo {
  int32_t channels = 0;
  int32_t valuesPerFrame = 0;
  int32_t sampleRate = 0;
  int32_t bitsPerSample = 0;
  int32_t frameBytes = 0;
  int32_t kind = 0;
};

struct Module {
  uint8_t block[kBlockBytes + kBitReaderPadding] = {};
  FrameHeader header;
  int32_t frameLength = 0;
  DecoderInfo info;
  Layer3Decoder decoder;
  ProgressCallback callback = nullptr;
  int16_t pcm[1152 * 2] = {};
  // Whether the running call parsed a header and set the decoder up itself.
  bool parsedThisCall = false;
  bool setUpThisCall = false;
};

Module& State() {
  static Module module;
  return module;
}

// Reads one block at the current position; false when the read reaches end of file.
bool ReadBlock(Module& m, FILE* f) {
  return std::fread(m.block, 1, kBlockBytes, f) == static_cast<size_t>(kBlockBytes);
}

void SeekRelative(FILE* f, long offset) { std::fseek(f, offset, SEEK_CUR); }

// Moves forward to the next sync at block offset 2 or more; false at end of file.
bool Resync(Module& m, FILE* f) {
  for (;;) {
    if (!ReadBlock(m, f)) return false;
    int found = -1;
    for (int i = 1; i + 1 < kBlockBytes; ++i) {
      if (SyncAt(m.block + i) != 0) {
        found = i;
        break;
      }
    }
    if (found >= 2) {
      SeekRelative(f, found - kBlockBytes);
      return true;
    }
    if (found == 1) SeekRelative(f, 1 - kBlockBytes);
  }
}

// Leaves the file at the first sync; false when there is none.
bool Align(Module& m, FILE* f) {
  uint8_t first[2] = {0, 0};
  const size_t n = std::fread(first, 1, 2, f);
  std::fseek(f, 0, SEEK_SET);
  if (n == 2 && SyncAt(first) != 0) return true;
  return Resync(m, f);
}

void ParseInto(Module& m, int size) {
  const ParsedHeader parsed = ParseHeader(m.block, size);
  if (parsed.found) {
    m.header = parsed.header;
    m.frameLength = parsed.frameLength;
    m.parsedThisCall = true;
  } else {
    m.frameLength = 0;
  }
}

bool HeaderCheck(Module& m, FILE* f) {
  const size_t n = std::fread(m.block, 1, kBlockBytes, f);
  SeekRelative(f, -static_cast<long>(n));
  if (n < static_cast<size_t>(kBlockBytes)) return true;
  ParseInto(m, kBlockBytes);
  const bool layerOk = m.header.layerCode == kLayer3Code || m.header.layerCode == kLayer2Code;
  if (m.frameLength >= 1 && m.frameLength <= kBlockBytes - 1 && layerOk) return true;
  return Resync(m, f);
}

void SetUpDecoder(Module& m) {
  if (m.header.layerCode != kLayer3Code) return;
  const bool mpeg1 = m.header.id == 1;
  DecoderInfo& info = m.info;
  info.channels = m.header.Channels();
  info.valuesPerFrame = (mpeg1 ? 1152 : 576) * info.channels;
  info.sampleRate = m.header.SampleRate();
  info.bitsPerSample = 16;
  info.frameBytes = m.frameLength;
  info.kind = 0;
  m.decoder.Reset(mpeg1, info.channels);
  m.setUpThisCall = true;
}

void BeginCall(Module& m) {
  m.parsedThisCall = false;
  m.setUpThisCall = false;
}

// Open, align, header check and set-up, shared by the two information functions.
// Returns the open file, or null when there is no sync.
File OpenAndSetUp(Module& m, const char* fileName) {
  BeginCall(m);
  m.frameLength = 0;
  File f(std::fopen(fileName, "rb"));
  if (!f) return nullptr;
  if (!Align(m, f.get())) return nullptr;
  const long aligned = std::ftell(f.get());
  if (HeaderCheck(m, f.get())) SetUpDecoder(m);
  if (!m.parsedThisCall) {
    // Fewer than one block after the sync: read the header where the sync is.
    std::fseek(f.get(), aligned, SEEK_SET);
    uint8_t bytes[4] = {};
    if (std::fread(bytes, 1, 4, f.get()) == 4 && SyncAt(bytes) != 0) {
      m.header = DecodeHeaderFields(bytes);
      m.parsedThisCall = true;
    }
  }
  return f;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool WriteWavHeader(FILE* wav, const DecoderInfo& info) {
  uint8_t h[kWavHeaderBytes] = {};
  std::memcpy(h, "RIFF", 4);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  PutLe32(h + 16, 16);
  PutLe16(h + 20, 1);
  PutLe16(h + 22, static_cast<uint16_t>(info.channels));
  PutLe32(h + 24, static_cast<uint32_t>(info.sampleRate));
  PutLe32(h + 28, static_cast<uint32_t>(info.sampleRate * info.channels * 2));
  PutLe16(h + 32, static_cast<uint16_t>(info.channels * 2));
  PutLe16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  return std::fwrite(h, 1, sizeof(h), wav) == sizeof(h);
}

void FinishWavSizes(FILE* wav) {
  std::fseek(wav, 0, SEEK_END);
  const long size = std::ftell(wav);
  uint8_t v[4];
  if (size >= kWavHeaderBytes) {
    PutLe32(v, static_cast<uint32_t>(size - 8));
    std::fseek(wav, 4, SEEK_SET);
    std::fwrite(v, 1, 4, wav);
    PutLe32(v, static_cast<uint32_t>(size - kWavHeaderBytes));
    std::fseek(wav, 40, SEEK_SET);
    std::fwrite(v, 1, 4, wav);
  }
}

// Steps 4 and 5 of the decode: one block per frame, resync on an unusable frame.
// Returns false when the callback asked to stop.
bool DecodeFrames(Module& m, FILE* mp3, FILE* wav) {
  int32_t frameCounter = 0;
  long blockStart = std::ftell(mp3);
  if (!ReadBlock(m, mp3)) return true;
  while (!std::feof(mp3)) {
    const FrameResult r = m.decoder.DecodeFrame(m.block, kBlockBytes, m.info.frameBytes, m.pcm);
    if (r.consumed > 0) {
      std::fseek(mp3, blockStart + r.consumed, SEEK_SET);
      std::fwrite(m.pcm, 1, static_cast<size_t>(r.producedBytes), wav);
      if (m.callback != nullptr && frameCounter % kProgressEveryFrames == 0 &&
          m.callback(frameCounter) != 0) {
        return false;
      }
    } else {
      // Not a usable frame: look for the next sync after this block start and start
      // the decoder afresh there.
      std::fseek(mp3, blockStart, SEEK_SET);
      if (!ReadBlock(m, mp3)) return true;
      std::fseek(mp3, blockStart, SEEK_SET);
      if (!Resync(m, mp3)) return true;
      SetUpDecoder(m);
    }
    ++frameCounter;
    blockStart = std::ftell(mp3);
    if (!ReadBlock(m, mp3)) return true;
  }
  return true;
}

}  // namespace

int32_t GetSampleFreq(const char* fileName) {
  Module& m = State();
  File f = OpenAndSetUp(m, fileName);
  if (!f) return 0;
  return m.setUpThisCall ? m.info.sampleRate : 0;
}

int32_t GetInfo(const char* fileName, Mp3FrameInfo* info) {
  Module& m = State();
  File f = OpenAndSetUp(m, fileName);
  if (!f || !m.parsedThisCall) return 0;
  const FrameHeader& h = m.header;
  info->mpegVersion = h.id == 1 ? 1 : (h.IsMpeg25() ? 0 : 2);
  info->channelMode = h.mode;
  info->channels = h.Channels();
  info->copyright = h.copyright;
  // The original bit (the fifth field) is left as the caller set it.
  info->crcProtected = 1 - h.protectionBit;
  info->emphasis = h.emphasis;
  info->bitrateKbps = h.Layer3BitrateKbps();
  return 1;
}

int32_t GetNumFrames(const char* fileName) {
  Module& m = State();
  BeginCall(m);
  File f(std::fopen(fileName, "rb"));
  if (!f) return 0;
  if (!Align(m, f.get())) return 0;
  int32_t count = 1;
  for (;;) {
    ++count;
    const long blockStart = std::ftell(f.get());
    if (!ReadBlock(m, f.get())) break;
    ParseInto(m, kBlockBytes);
    const int32_t length = m.frameLength;
    if (length >= 1 && length <= kBlockBytes) {
      std::fseek(f.get(), blockStart + length - 2, SEEK_SET);
    } else {
      std::fseek(f.get(), blockStart, SEEK_SET);
    }
    if (!Resync(m, f.get())) break;
  }
  return count;
}

int32_t Decode(const char* mp3FileName, const char* wavFileName, ProgressCallback callback) {
  Module& m = State();
  BeginCall(m);
  File wav(std::fopen(wavFileName, "wb"));
  if (!wav) return 0;
  File mp3(std::fopen(mp3FileName, "rb"));
  if (!mp3) return 0;
  m.callback = callback;

  m.frameLength = -1;
  Align(m, mp3.get());
  if (HeaderCheck(m, mp3.get())) SetUpDecoder(m);
  // A file this call could not set the decoder up for gets zero format fields rather than
  // those of an earlier file.
  const DecoderInfo format = m.setUpThisCall ? m.info : DecoderInfo{};
  if (!WriteWavHeader(wav.get(), format)) return 0;

  const bool completed = DecodeFrames(m, mp3.get(), wav.get());
  mp3.reset();
  FinishWavSizes(wav.get());
  wav.reset();
  if (!completed) {
    std::remove(wavFileName);
    return 0;
  }
  return 1;
}

}  // namespace sonabus::mp3

#include "mp3/mp3_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fileio/open.h"
#include "fileio/replace.h"
#include "fileio/wav_header.h"
#include "fileio/write.h"
#include "mp3/frame_header.h"
#include "mp3/layer3.h"

namespace velmora::sonabus::mp3 {
namespace {

constexpr int kLayer3Code = 1;
constexpr int kProgressEveryFrames = 5;
// The file is read ahead and the WAV data written in chunks of these sizes, so that a
// frame costs no system call of its own.
constexpr int kReadAheadBytes = 256 * 1024;
constexpr size_t kWavBufferBytes = 1024 * 1024;
// Every this many bytes of WAV data the kernel is asked to start writing them out, so
// that the sync before the rename at the end finds little left to do.
constexpr uint64_t kWritebackBytes = 8 * 1024 * 1024;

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
  // The running call's read-ahead: readAheadBytes bytes of the file from readAheadStart.
  long long readAheadStart = 0;
  int readAheadBytes = 0;
  uint8_t readAhead[kReadAheadBytes] = {};
  char wavBuffer[kWavBufferBytes] = {};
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

// Leaves the file at the first sync from `start` on; false when there is none.
bool Align(Module& m, FILE* f, long start) {
  uint8_t first[2] = {0, 0};
  const size_t n = std::fread(first, 1, 2, f);
  std::fseek(f, start, SEEK_SET);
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
  m.readAheadBytes = 0;
}

// An MP3 file opened for the information and decode functions: only a regular file, and
// the span that can hold frames (after an ID3v2 tag, before an ID3v1 tag).
struct Mp3Source {
  fileio::UniqueFd fd;
  long long audioStart = 0;
  long long audioEnd = 0;
};

constexpr int kId3v1Bytes = 128;

bool OpenMp3(const char* fileName, Mp3Source* source) {
  source->fd = fileio::OpenRegularFd(fileName);
  if (!source->fd) return false;
  const long long size = fileio::FileSize(source->fd.get());
  if (size < 0) return false;
  source->audioEnd = size;
  uint8_t tail[3];
  if (size >= kId3v1Bytes &&
      fileio::ReadAllAt(source->fd.get(), tail, 3, size - kId3v1Bytes) &&
      std::memcmp(tail, "TAG", 3) == 0) {
    source->audioEnd = size - kId3v1Bytes;
  }
  // Tags may follow each other; each one's size comes from its own header.
  long long at = 0;
  uint8_t head[10];
  while (fileio::ReadAllAt(source->fd.get(), head, sizeof head, at)) {
    const uint32_t tag = Id3v2TagBytes(head, sizeof head);
    if (tag == 0) break;
    at += tag;
  }
  source->audioStart = std::min(at, source->audioEnd);
  return true;
}

// Offset of the first valid frame header in [from, end), or -1.
long long FindFrame(const Mp3Source& source, long long from, long long end) {
  uint8_t buffer[4096];
  long long at = from;
  while (at + 4 <= end) {
    const size_t want = static_cast<size_t>(std::min<long long>(sizeof buffer, end - at));
    const long long got = fileio::ReadUpToAt(source.fd.get(), buffer, want, at);
    if (got < 4) return -1;
    for (long long i = 0; i + 4 <= got; ++i) {
      if (ValidHeaderAt(buffer + i)) return at + i;
    }
    at += got - 3;
  }
  return -1;
}

// Reads the block that starts at `at` (shorter near the end) and parses its header into
// the module-wide header and frame length. Returns the bytes read.
int ReadBlockAt(Module& m, const Mp3Source& source, long long at) {
  const long long want = std::min<long long>(kBlockBytes, source.audioEnd - at);
  if (want <= 0) return 0;
  if (at < m.readAheadStart || at + want > m.readAheadStart + m.readAheadBytes) {
    const size_t chunk = static_cast<size_t>(std::min<long long>(kReadAheadBytes, source.audioEnd - at));
    const long long got = fileio::ReadUpToAt(source.fd.get(), m.readAhead, chunk, at);
    m.readAheadStart = at;
    m.readAheadBytes = got < 0 ? 0 : static_cast<int>(got);
  }
  const long long offset = at - m.readAheadStart;
  const int n = static_cast<int>(std::max<long long>(0, std::min<long long>(want, m.readAheadBytes - offset)));
  std::memcpy(m.block, m.readAhead + offset, static_cast<size_t>(n));
  return n;
}

// Finds the first frame header at or after `from` and parses it; a Layer III header
// sets the decoder up. Returns the header's offset, or -1 when there is none.
long long FirstHeader(Module& m, const Mp3Source& source, long long from) {
  const long long at = FindFrame(source, from, source.audioEnd);
  if (at < 0) return -1;
  const int n = ReadBlockAt(m, source, at);
  ParseInto(m, n);
  if (!m.parsedThisCall) {
    m.header = DecodeHeaderFields(m.block);
    m.parsedThisCall = true;
  }
  if (m.frameLength >= 1) SetUpDecoder(m);
  return at;
}

constexpr uint32_t kHeaderAfterRiffSize = fileio::kWavHeaderBytes - 8;

// The header of the decoded file, its sizes those of an empty file until the end.
bool WriteWavHeader(FILE* wav, int32_t channels, int32_t sampleRate) {
  const fileio::WavPcmFormat format{static_cast<uint16_t>(channels),
                                    static_cast<uint32_t>(sampleRate), 16};
  return fileio::WritePcmWavHeader(wav, format, kHeaderAfterRiffSize, 0);
}

bool FinishWavSizes(FILE* wav, uint64_t dataBytes) {
  // A WAV file's sizes are 32-bit; a longer decode keeps the largest even value.
  const auto data =
      static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xFFFFFFFEu - kHeaderAfterRiffSize));
  return fileio::WriteWavSizes(wav, data + kHeaderAfterRiffSize, data);
}

enum class DecodeEnd { kCompleted, kStopped, kWriteFailed };

// True when the block at `at` starts a frame whose stated length runs past the end of
// the audio: the stream was cut off inside its last frame.
bool IsTornLastFrame(const Module& m, const Mp3Source& source, long long at, int bytes) {
  if (bytes < 4 || !ValidHeaderAt(m.block)) return false;
  const FrameHeader header = DecodeHeaderFields(m.block);
  const int32_t length = FrameLengthFromTables(header);
  return length >= 1 && at + length + header.paddingBit > source.audioEnd;
}

// Decodes every whole frame from `at` to the end of the audio; an unusable frame is
// skipped by looking for the next header, where the decoder starts afresh.
DecodeEnd DecodeFrames(Module& m, const Mp3Source& source, long long at, FILE* wav,
                       uint64_t* dataBytes) {
  int32_t frameCounter = 0;
  uint64_t writebackStarted = 0;
  while (at >= 0 && at < source.audioEnd) {
    const int n = ReadBlockAt(m, source, at);
    if (n < 4) break;
    const FrameResult r = m.decoder.DecodeFrame(m.block, n, m.info.frameBytes, m.pcm);
    if (r.consumed > 0) {
      at += r.consumed;
      if (!fileio::WriteAll(wav, m.pcm, static_cast<size_t>(r.producedBytes))) {
        return DecodeEnd::kWriteFailed;
      }
      *dataBytes += static_cast<uint64_t>(r.producedBytes);
      if (*dataBytes - writebackStarted >= kWritebackBytes) {
        if (std::fflush(wav) != 0) return DecodeEnd::kWriteFailed;
        // Only a hint: where it is not supported the final sync does all the work.
        ::sync_file_range(::fileno(wav), 0, 0, SYNC_FILE_RANGE_WRITE);
        writebackStarted = *dataBytes;
      }
      if (m.callback != nullptr && frameCounter % kProgressEveryFrames == 0 &&
          m.callback(frameCounter) != 0) {
        return DecodeEnd::kStopped;
      }
    } else {
      if (IsTornLastFrame(m, source, at, n)) break;
      at = FirstHeader(m, source, at + 1);
    }
    ++frameCounter;
  }
  return DecodeEnd::kCompleted;
}

}  // namespace

int32_t GetSampleFreq(const char* fileName) {
  Module& m = State();
  BeginCall(m);
  Mp3Source source;
  if (!OpenMp3(fileName, &source)) return 0;
  if (FirstHeader(m, source, source.audioStart) < 0) return 0;
  return m.setUpThisCall ? m.info.sampleRate : 0;
}

bool GetInfo(const char* fileName, Mp3FrameInfo* info) {
  Module& m = State();
  BeginCall(m);
  Mp3Source source;
  if (!OpenMp3(fileName, &source)) return false;
  if (FirstHeader(m, source, source.audioStart) < 0 || !m.parsedThisCall) return false;
  const FrameHeader& h = m.header;
  info->mpegVersion = h.id == 1 ? 1 : (h.IsMpeg25() ? 0 : 2);
  info->channelMode = h.mode;
  info->channels = h.Channels();
  info->copyright = h.copyright;
  // The original bit (the fifth field) is left as the caller set it.
  info->crcProtected = 1 - h.protectionBit;
  info->emphasis = h.emphasis;
  info->bitrateKbps = h.Layer3BitrateKbps();
  return true;
}

int32_t GetNumFrames(const char* fileName) {
  Module& m = State();
  BeginCall(m);
  Mp3Source source;
  if (!OpenMp3(fileName, &source)) return 0;
  // The count walks the blocks as it always has, from the end of an ID3v2 tag on.
  fileio::StdioFile f(fdopen(source.fd.get(), "rb"));
  if (!f) return 0;
  source.fd.release();
  if (std::fseek(f.get(), static_cast<long>(source.audioStart), SEEK_SET) != 0) return 0;
  if (!Align(m, f.get(), source.audioStart)) return 0;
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

bool Decode(const char* mp3FileName, const char* wavFileName, ProgressCallback callback) {
  Module& m = State();
  BeginCall(m);
  // The source is opened first and never written: a source that cannot be read, or a
  // destination that is the source under any name, leaves every file as it was.
  Mp3Source source;
  if (!OpenMp3(mp3FileName, &source)) return false;
  if (fileio::SameFile(mp3FileName, wavFileName)) return false;
  fileio::ReplacementFile wav;
  if (!wav.Open(wavFileName)) return false;
  std::setvbuf(wav.file(), m.wavBuffer, _IOFBF, sizeof m.wavBuffer);
  m.callback = callback;

  m.frameLength = -1;
  long long at = FirstHeader(m, source, source.audioStart);
  // The first usable header decides the format; a stream whose first headers are not
  // Layer III is decoded from its first Layer III frame, if it has one.
  const FrameHeader first = m.header;
  const bool anyHeader = at >= 0;
  while (at >= 0 && !m.setUpThisCall) at = FirstHeader(m, source, at + 1);
  // A stream without Layer III frames gives an empty WAV file whose format is that of
  // its first frame header, or CD format when it has none.
  const int32_t channels = m.setUpThisCall ? m.info.channels : (anyHeader ? first.Channels() : 2);
  const int32_t rate = m.setUpThisCall ? m.info.sampleRate
                                       : (anyHeader && first.SampleRate() > 0 ? first.SampleRate() : 44100);
  if (!WriteWavHeader(wav.file(), channels, rate)) return false;

  uint64_t dataBytes = 0;
  const DecodeEnd end = m.setUpThisCall ? DecodeFrames(m, source, at, wav.file(), &dataBytes)
                                        : DecodeEnd::kCompleted;
  if (end != DecodeEnd::kCompleted) return false;  // the temporary goes, the destination stays
  if (!FinishWavSizes(wav.file(), dataBytes)) return false;
  return wav.Commit();
}

}  // namespace velmora::sonabus::mp3

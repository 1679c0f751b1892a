#include "offline/file_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/result.h"
#include "core/sample_format.h"
#include "fileio/replace.h"
#include "fileio/write.h"

namespace velmora::fxrack {
namespace {

// A RIFF chunk size field holds 32 bits; the data stops growing before it overflows.
constexpr uint64_t kLargestData = 0xFFFFFFFFull - FileWriter::kDataOffset;

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

}  // namespace

FileWriter::FileWriter() = default;

FileWriter::~FileWriter() { Finish(); }

int32_t FileWriter::Init(const std::string& path, int32_t rate, int32_t channels, int32_t bits,
                         int32_t endPosition) {
  Finish();
  if (rate < 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) {
    return FXRACK_INVALID_ARGUMENT;
  }
  format_ = PcmFormat{static_cast<uint32_t>(rate), static_cast<uint16_t>(channels),
                      static_cast<uint16_t>(bits)};
  position_ = 0;
  end_ = endPosition;
  dataBytes_ = 0;
  failed_ = false;
  auto file = std::make_unique<fileio::ReplacementFile>();
  if (!file->Open(path)) return FXRACK_FILE_NOT_CREATED;
  file_ = std::move(file);
  if (!WriteHeader()) {
    Abandon();
    return FXRACK_FILE_NOT_CREATED;
  }
  return FXRACK_OK;
}

bool FileWriter::WriteHeader() {
  std::array<uint8_t, kDataOffset> h{};
  std::memcpy(h.data(), "RIFF", 4);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  PutU32(h.data() + 16, kFmtChunkBytes);
  PutU16(h.data() + 20, 1);  // PCM
  PutU16(h.data() + 22, format_.channels);
  PutU32(h.data() + 24, format_.rate);
  PutU32(h.data() + 28, format_.rate * format_.BlockAlign());
  PutU16(h.data() + 32, format_.BlockAlign());
  PutU16(h.data() + 34, format_.bits);
  PutU16(h.data() + 36, 0);  // no extra format bytes
  std::memcpy(h.data() + 38, "data", 4);
  return fileio::WriteAll(file_->file(), h.data(), h.size());
}

int32_t FileWriter::Request() {
  if (!file_ || failed_) return 0;
  const int64_t left = int64_t{end_} - position_;
  return static_cast<int32_t>(std::clamp<int64_t>(left, 0, kLargestRequest));
}

int32_t FileWriter::Process(int32_t frames, float* buffer) {
  if (!file_ || failed_ || frames <= 0 || !buffer) return 0;
  pcm_.resize(PcmFramesFor(static_cast<size_t>(frames), format_.rate) * format_.BlockAlign() +
              format_.BlockAlign());
  const size_t pcmFrames =
      InternalToPcm(buffer, static_cast<size_t>(frames), format_, pcm_.data(), scratch_);
  const size_t bytes = pcmFrames * format_.BlockAlign();
  if (dataBytes_ + bytes > kLargestData || !fileio::WriteAll(file_->file(), pcm_.data(), bytes)) {
    failed_ = true;
    return 0;
  }
  dataBytes_ += bytes;
  position_ = static_cast<int32_t>(std::min<int64_t>(int64_t{position_} + frames, INT32_MAX));
  return frames;
}

bool FileWriter::Finish() {
  if (!file_) return false;
  std::FILE* f = file_->file();
  bool ok = !failed_;
  if (ok && dataBytes_ % 2) {
    const uint8_t pad = 0;
    ok = fileio::WriteAll(f, &pad, 1);
  }
  const uint64_t riffSize = kDataOffset - 8 + dataBytes_ + dataBytes_ % 2;
  uint8_t size[4];
  if (ok) {
    PutU32(size, static_cast<uint32_t>(riffSize));
    ok = std::fseek(f, 4, SEEK_SET) == 0 && fileio::WriteAll(f, size, 4);
  }
  if (ok) {
    PutU32(size, static_cast<uint32_t>(dataBytes_));
    ok = std::fseek(f, kDataOffset - 4, SEEK_SET) == 0 && fileio::WriteAll(f, size, 4);
  }
  ok = ok && file_->Commit();
  if (!ok) file_->Discard();
  file_.reset();
  return ok;
}

void FileWriter::Abandon() {
  if (file_) file_->Discard();
  file_.reset();
}

}  // namespace velmora::fxrack

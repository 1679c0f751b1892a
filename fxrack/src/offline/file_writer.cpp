/*
 * Streams converted PCM into a replacement file. Init checks the format, opens the temporary and
 * writes a header with zero sizes. Process converts and appends each block and advances the
 * position, and Finish pads, patches the sizes and commits. Once failed_ is set, Request and
 * Process return 0 and Finish discards the file.
 */
#include "offline/file_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/result.h"
#include "core/sample_format.h"
#include "fileio/replace.h"
#include "fileio/wav_header.h"
#include "fileio/write.h"

namespace velmora::fxrack {
namespace {

// A RIFF chunk size field holds 32 bits; the data stops growing before it overflows.
constexpr uint64_t kLargestData = 0xFFFFFFFFull - FileWriter::kDataOffset;

}  // namespace

FileWriter::FileWriter() = default;

FileWriter::~FileWriter() { Finish(); }

int32_t FileWriter::Init(const std::string& path, int32_t rate, int32_t channels, int32_t bits,
                         int32_t endPosition) {
  // Finishing first commits a file still open, even when the new arguments are then rejected.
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
  // The sizes stay 0 until Finish knows them.
  return fileio::WritePcmWavHeader(file_->file(), {format_.channels, format_.rate, format_.bits},
                                   0, 0, kFmtChunk);
}

int32_t FileWriter::Request() {
  if (!file_ || failed_) return 0;
  // Computed in 64 bits so a negative end cannot overflow; a position past the end gives 0.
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
  // Stopping here keeps the chunk sizes within 32 bits; the failure is final for this file.
  if (dataBytes_ + bytes > kLargestData || !fileio::WriteAll(file_->file(), pcm_.data(), bytes)) {
    failed_ = true;
    return 0;
  }
  dataBytes_ += bytes;
  // Counts the flow's frames, not PCM frames, and saturates at INT32_MAX.
  position_ = static_cast<int32_t>(std::min<int64_t>(int64_t{position_} + frames, INT32_MAX));
  return frames;
}

bool FileWriter::Finish() {
  if (!file_) return false;
  std::FILE* f = file_->file();
  bool ok = !failed_;
  // RIFF chunks are word aligned: odd data gets one zero byte, counted in the RIFF size but not in
  // the data size.
  if (ok && dataBytes_ % 2) {
    const uint8_t pad = 0;
    ok = fileio::WriteAll(f, &pad, 1);
  }
  // Fits 32 bits, because the data never exceeds 0xFFFFFFFF minus the header.
  const uint64_t riffSize = kDataOffset - 8 + dataBytes_ + dataBytes_ % 2;
  ok = ok &&
       fileio::WriteWavSizes(f, static_cast<uint32_t>(riffSize),
                             static_cast<uint32_t>(dataBytes_), kFmtChunk) &&
       file_->Commit();
  if (!ok) file_->Discard();
  file_.reset();
  return ok;
}

void FileWriter::Abandon() {
  if (file_) file_->Discard();
  file_.reset();
}

}  // namespace velmora::fxrack

/*
 * Pulls 4096-byte blocks from a source into a temporary WAV file that starts with a zero-size
 * header, then fixes the sizes and puts the file in place. Start needs a successful Init first.
 * Start releases everything whatever its result, so each render needs a fresh Init.
 */
#include "wav/stream_writer.h"

#include <algorithm>

#include "core/cd_format.h"
#include "fileio/wav_header.h"
#include "fileio/write.h"
#include "wav/wave_file.h"

namespace velmora::sonabus {
namespace {

// The size fields are 32 bits; a longer render keeps the largest size they hold.
bool WriteSizes(std::FILE* file, uint64_t dataBytes) {
  constexpr uint32_t kHeaderAfterRiffSize = fileio::kWavHeaderBytes - 8;
  // Clamping keeps the RIFF size, which is the data plus the header bytes after that field, within
  // 32 bits.
  const auto data =
      static_cast<uint32_t>(std::min<uint64_t>(dataBytes, UINT32_MAX - kHeaderAfterRiffSize));
  return fileio::WriteWavSizes(file, data + kHeaderAfterRiffSize, data);
}

}  // namespace

bool StreamWriter::Init(SampleSource* source, const char* fileName, Target target) {
  Release();
  if (!source || fileName == nullptr || *fileName == 0) return false;
  // Rendering a chain into the file it reads from would destroy the file.
  if (target == Target::kNewFile && IsLoadedByAWaveFile(fileName)) return false;
  auto output = std::make_unique<fileio::ReplacementFile>();
  if (!output->Open(fileName)) return false;
  if (!fileio::WritePcmWavHeader(output->file(), fileio::kCdWavFormat, 0, 0)) return false;
  source_ = source;
  output_ = std::move(output);
  target_ = target;
  buffer_.assign(kSinkBlockBytes, 0);
  endBytes_ = 0;
  cancel_.store(0);
  callback_ = nullptr;
  return true;
}

void StreamWriter::Release() {
  output_.reset();  // removes a temporary that was not put in place
  buffer_.clear();
  buffer_.shrink_to_fit();
  source_ = nullptr;
  callback_ = nullptr;
}

StreamWriter::Result StreamWriter::Start(ProgressCallback callback) {
  if (callback) callback_ = callback;
  if (!output_ || !source_) return Result::NotReady;
  Result result = Result::Finished;
  source_->Rewind();
  uint64_t total = 0;
  for (;;) {
    const uint32_t got = std::min(source_->Read(buffer_.data(), kSinkBlockBytes), kSinkBlockBytes);
    uint64_t write = got;
    // Example: with the end at 10000 bytes and 8192 already written, this block writes 1808 bytes,
    // and cancel_ ends the loop after it.
    if (endBytes_ && total + write >= endBytes_) {
      write = endBytes_ - std::min(total, endBytes_);
      cancel_.store(1);
    }
    if (!fileio::WriteAll(output_->file(), buffer_.data(), static_cast<size_t>(write))) {
      result = Result::Failed;
      break;
    }
    total += write;
    if (callback_ && callback_(static_cast<int32_t>(total / kBytesPerFrame)) != 0) {
      result = Result::StoppedByCallback;
      break;
    }
    // A short read means the source ran out. A Cancel from another thread also ends the render,
    // and the result stays Finished.
    if (got != kSinkBlockBytes || cancel_.load()) break;
  }
  // A render stopped midway is kept only as a new file. In place, it is dropped so that the source
  // file stays whole.
  const bool keep = result == Result::Finished ||
                    (result == Result::StoppedByCallback && target_ == Target::kNewFile);
  if (keep && !(WriteSizes(output_->file(), total) && output_->Commit())) {
    result = Result::Failed;
  }
  Release();
  return result;
}

}  // namespace velmora::sonabus

/*
 * Writes decoded 16-bit samples to a WAV file, a headerless PCM file or the standard output,
 * chosen by the destination's prefix. Open picks the form and, for WAV, writes a header with zero
 * sizes at once. Write collects samples in pending_ and flushes them once at least 64 KiB have
 * gathered. Finish flushes the rest, seeks back to rewrite the WAV header with dataBytes_, and
 * commits the replacement file only when asked and nothing failed. The calls go in this order:
 * Open, any number of Writes, then Finish once.
 */
#include "player/file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "fileio/wav_header.h"
#include "fileio/write.h"

namespace velmora::mp3codec {
namespace {

constexpr char kWavPrefix[] = "wav:";
constexpr char kRawPrefix[] = "raw:";
constexpr char kStandardOutput[] = "-";
constexpr uint16_t kBitsPerSample = 16;
constexpr size_t kWriteBlockBytes = 65536;
constexpr uint32_t kHeaderAfterRiffSize = fileio::kWavHeaderBytes - 8;
// The largest data size whose RIFF size field, the data plus the header bytes after that field,
// still fits in 32 bits.
constexpr uint64_t kMaxRiffData = 0xFFFFFFFFull - kHeaderAfterRiffSize;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

FileOutput::FileOutput(int fd, std::unique_ptr<fileio::ReplacementFile> file, bool wavHeader,
                       const StreamFormat& format)
    : fd_(fd), file_(std::move(file)), wavHeader_(wavHeader), format_(format) {}

std::string FileOutput::PathOf(const std::string& destination) {
  if (destination == kStandardOutput) return std::string();
  if (StartsWith(destination, kWavPrefix)) return destination.substr(std::strlen(kWavPrefix));
  if (StartsWith(destination, kRawPrefix)) return destination.substr(std::strlen(kRawPrefix));
  return destination;
}

std::unique_ptr<FileOutput> FileOutput::Open(const std::string& destination,
                                             const StreamFormat& format) {
  if (destination == kStandardOutput) {
    return std::unique_ptr<FileOutput>(new FileOutput(STDOUT_FILENO, nullptr, false, format));
  }
  const bool wav = StartsWith(destination, kWavPrefix);
  const std::string path = PathOf(destination);
  // "wav:" or "raw:" with nothing after it names no file, so no output is made.
  if (path.empty()) return nullptr;
  auto file = std::make_unique<fileio::ReplacementFile>();
  if (!file->Open(path)) return nullptr;
  const int fd = fileno(file->file());
  std::unique_ptr<FileOutput> output(new FileOutput(fd, std::move(file), wav, format));
  // The header is written now with empty sizes and completed on close.
  if (wav && !output->WriteWavHeader(0)) return nullptr;
  return output;
}

bool FileOutput::Finish(bool keep) {
  bool ok = Flush() && !failed_;
  if (wavHeader_ && ok) ok = lseek(fd_, 0, SEEK_SET) == 0 && WriteWavHeader(dataBytes_);
  // The standard output has no file to commit; its result is only that of the flush.
  if (!file_) return ok;
  if (keep && ok) ok = file_->Commit();
  file_.reset();  // an uncommitted temporary is removed
  return ok;
}

FileOutput::~FileOutput() {
  if (!file_) Flush();
}

int32_t FileOutput::Write(const std::vector<int16_t>& samples) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
  const size_t count = samples.size() * sizeof(int16_t);
  pending_.insert(pending_.end(), bytes, bytes + count);
  // With stereo frames of 1152 samples (4608 bytes each), the fifteenth frame brings pending_ to
  // 69120 bytes and triggers a flush; failed_ stays set afterwards so Finish reports the failure.
  if (pending_.size() >= kWriteBlockBytes && !Flush()) {
    failed_ = true;
    return MP3_DECODER_OUTPUT_ERROR;
  }
  return MP3_DECODER_OK;
}

bool FileOutput::Flush() {
  // The header counts only what reached the file.
  const bool written = WriteAll(pending_.data(), pending_.size());
  if (written) dataBytes_ += pending_.size();
  // Pending bytes are dropped even when the write failed, so they are never counted or retried.
  pending_.clear();
  return written;
}

bool FileOutput::WriteAll(const void* data, size_t bytes) {
  return fileio::WriteAll(fd_, data, bytes);
}

bool FileOutput::WriteWavHeader(uint64_t dataBytes) {
  // Sizes beyond what RIFF can hold are capped; the samples themselves stay in the file.
  const auto data = static_cast<uint32_t>(std::min(dataBytes, kMaxRiffData));
  const std::vector<uint8_t> header = fileio::PcmWavHeader(
      {format_.channels, format_.sampleRate, kBitsPerSample}, data + kHeaderAfterRiffSize, data);
  return WriteAll(header.data(), header.size());
}

}  // namespace velmora::mp3codec

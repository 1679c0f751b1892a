#include "player/converter.h"

#include "fileio/open.h"

namespace velmora::mp3codec {

Converter& Converter::Instance() {
  static Converter converter;
  return converter;
}

Converter::~Converter() { Stop(); }

int32_t Converter::Start(const std::string& source, const std::string& destination) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A conversion still running is ended first, so its thread never outlives its state.
  stopRequested_ = 1;
  JoinFinishedThread();

  // Like the reference decoder, a long stretch of damage ends the conversion.
  OpenedSource opened = OpenMpegSource(source, SourceOptions{});
  switch (opened.failure) {
    case OpenFailure::kNone: break;
    case OpenFailure::kCreate: return MP3_TO_WAV_DECODER_NOT_CREATED;
    case OpenFailure::kAttach: return MP3_TO_WAV_SOURCE_NOT_ATTACHED;
    case OpenFailure::kOpen: return MP3_TO_WAV_SOURCE_NOT_OPENED;
  }
  // The source is never its own destination, under any name; a destination that cannot
  // be created is reported here rather than as a conversion that ends at once.
  const std::string path = FileOutput::PathOf(destination);
  if (!path.empty() && fileio::SameFile(source, path)) return MP3_TO_WAV_DESTINATION_NOT_CREATED;
  std::unique_ptr<FileOutput> output = FileOutput::Open(destination, opened.source->Format());
  if (!output) return MP3_TO_WAV_DESTINATION_NOT_CREATED;
  source_ = std::move(opened.source);
  output_ = std::move(output);
  consumedBytes_ = source_->ConsumedBytes();
  totalBytes_ = source_->TotalBytes();
  lastResult_ = MP3_DECODER_OK;
  stopRequested_ = 0;
  exists_ = true;
  // A lambda keeps the thread's state type local to the library (no exported typeinfo).
  thread_ = std::thread([this] { Run(); });
  return MP3_TO_WAV_STARTED;
}

int32_t Converter::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopRequested_ = 1;
  JoinFinishedThread();
  return 0;
}

int32_t Converter::Status() const {
  if (!exists_) return MP3_TO_WAV_NOT_RUNNING;
  const uint64_t total = totalBytes_;
  if (total == 0) return MP3_TO_WAV_NOT_RUNNING;
  // 64-bit so files beyond 42 MB do not overflow the percentage.
  return static_cast<int32_t>(consumedBytes_.load() * 100 / total);
}

void Converter::JoinFinishedThread() {
  if (thread_.joinable()) thread_.join();
}

void Converter::Run() {
  std::vector<int16_t> pcm;
  int32_t result = MP3_DECODER_OK;
  while (stopRequested_ == 0) {
    result = source_->DecodeFrame(&pcm);
    if (result != MP3_DECODER_OK) break;
    result = output_->Write(pcm);
    if (result != MP3_DECODER_OK) break;
    consumedBytes_ = source_->ConsumedBytes();
  }
  lastResult_ = result;
  // What was decoded up to the stream's end (or up to damage that ends it) is kept; a
  // stopped conversion or a failed write leaves the destination as it was.
  const bool keep = stopRequested_ == 0 && result != MP3_DECODER_OUTPUT_ERROR;
  if (output_ && !output_->Finish(keep)) lastResult_ = MP3_DECODER_OUTPUT_ERROR;
  // Marked gone first, so a status call never reads a conversion being released.
  exists_ = false;
  output_.reset();
  source_.reset();
}

}  // namespace velmora::mp3codec

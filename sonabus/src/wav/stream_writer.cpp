#include "wav/stream_writer.h"

#include <algorithm>

#include "core/cd_format.h"
#include "wav/wav_header.h"

namespace sonabus {

bool StreamWriter::Init(SampleSource* source, const char* fileName) {
  if (!source) return false;
  source_ = source;
  file_ = OpenFile(fileName, "wb");
  if (!file_) return false;
  buffer_.assign(kSinkBlockBytes, 0);
  if (!WriteCanonicalHeader(file_.get())) {
    file_.reset();
    return false;
  }
  endBytes_ = 0;
  cancel_.store(0);
  callback_ = nullptr;
  return true;
}

StreamWriter::Result StreamWriter::Start(ProgressCallback callback) {
  if (callback) callback_ = callback;
  if (!file_ || !source_) return Result::NotReady;
  Result result = Result::Finished;
  source_->Rewind();
  uint64_t total = 0;
  for (;;) {
    const uint32_t got = std::min(source_->Read(buffer_.data(), kSinkBlockBytes), kSinkBlockBytes);
    uint64_t write = got;
    if (endBytes_ && total + write >= endBytes_) {
      write = endBytes_ - std::min(total, endBytes_);
      cancel_.store(1);
    }
    std::fwrite(buffer_.data(), 1, static_cast<size_t>(write), file_.get());
    total += write;
    if (callback_ && callback_(static_cast<int32_t>(total / kBytesPerFrame)) != 0) {
      result = Result::StoppedByCallback;
      break;
    }
    if (got != kSinkBlockBytes || cancel_.load()) break;
  }
  FixCanonicalSizes(file_.get());
  file_.reset();
  buffer_.clear();
  buffer_.shrink_to_fit();
  source_ = nullptr;
  callback_ = nullptr;
  return result;
}

}  // namespace sonabus

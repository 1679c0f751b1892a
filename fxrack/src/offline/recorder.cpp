#include "offline/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "fileio/replace.h"
#include "fileio/wav_header.h"
#include "fileio/write.h"

namespace velmora::fxrack {
namespace {

namespace audio = velmora::audio;

constexpr audio::PcmFormat kCdFormat{44100, 2, 16};

// The 44-byte header of a CD-format WAV file holding `dataBytes`.
std::vector<uint8_t> CdHeader(uint32_t dataBytes) {
  return fileio::PcmWavHeader(fileio::kCdWavFormat, dataBytes + Recorder::kHeaderBytes - 8,
                              dataBytes);
}

}  // namespace

Recorder& Recorder::Instance() {
  // Never destroyed: at exit the audio layer may already be gone.
  static Recorder* const recorder = new Recorder();
  return *recorder;
}

Recorder::~Recorder() { Close(); }

int32_t Recorder::Init(int32_t device, const char* fileName) {
  ReleaseDevice();
  if (file_) file_->Discard();
  file_.reset();
  state_ = 0;
  recordingMode_ = mode_.load();
  const bool toFile = recordingMode_ == 0;
  auto fail = [this](Error why) {
    stream_.reset();
    for (auto& m : memory_) std::vector<uint8_t>().swap(m);
    if (file_) file_->Discard();
    file_.reset();
    error_ = why;
    return 0;
  };
  if (toFile) {
    auto file = std::make_unique<fileio::ReplacementFile>();
    if (!fileName || !file->Open(fileName)) return fail(kCannotCreateFile);
    file_ = std::move(file);
  }
  try {
    for (int i = 0; i < kBufferCount; ++i) {
      memory_[i].assign(kBufferBytes, 0);
      buffers_[i] = audio::Buffer{memory_[i].data(), kBufferBytes, 0, nullptr};
    }
  } catch (const std::bad_alloc&) {
    return fail(kNoMemory);
  }
  stopping_ = false;
  stream_ = audio::InputStream::Open(device < 0 ? audio::kDefaultDevice : device, kCdFormat,
                                     [this](audio::Buffer* b) { BufferFilled(b); });
  if (!stream_) return fail(kCannotOpenDevice);
  if (toFile) {
    // The header goes through the stream and is flushed at once: the sound that follows
    // is written to the descriptor directly.
    const auto header = CdHeader(0);
    if (!fileio::WriteAll(file_->file(), header.data(), header.size()) ||
        std::fflush(file_->file()) != 0) {
      return fail(kCannotCreateFile);
    }
  }
  bytesWritten_ = 0;
  for (auto& buffer : buffers_) {
    if (stream_->Queue(&buffer) != audio::Result::Ok) return fail(kCannotQueue);
  }
  error_ = kNone;
  return 1;
}

int32_t Recorder::Start() {
  if (!stream_ || stream_->Start() != audio::Result::Ok) return 0;
  state_ = 1;
  return 1;
}

int32_t Recorder::Stop() {
  if (stream_) {
    stopping_ = true;
    stream_->Reset();  // hands every buffer back, the one being filled less than full
  }
  return 1;
}

int32_t Recorder::Close() {
  if (!stream_) return 0;
  ReleaseDevice();
  return 1;
}

void Recorder::ReleaseDevice() {
  if (!stream_) return;
  stopping_ = true;
  stream_->Reset();
  stream_.reset();  // its thread has ended: nothing touches the buffers or the file now
  state_ = 0;
  for (auto& m : memory_) std::vector<uint8_t>().swap(m);
}

void Recorder::BufferFilled(audio::Buffer* buffer) {
  if (state_ != 1) return;
  const bool full = buffer->recorded >= buffer->bytes;
  const uint32_t frames = buffer->recorded / 4;
  if (frames > 0) {
    int64_t left = 0, right = 0;
    for (uint32_t i = 0; i < frames; ++i) {
      int16_t l, r;
      std::memcpy(&l, buffer->data + 4 * i, 2);
      std::memcpy(&r, buffer->data + 4 * i + 2, 2);
      left += std::abs(l);
      right += std::abs(r);
    }
    levelLeft_ = static_cast<int32_t>(left / frames);
    levelRight_ = static_cast<int32_t>(right / frames);
  }
  if (file_ && buffer->recorded > 0) {
    const Error why = Append(buffer->data, buffer->recorded);
    if (why != kNone) {
      // The file can take no more: the recording ends with what went in. The buffers
      // that come back from now on are dropped; Stop or Close releases the device.
      error_ = why;
      EndRecording();
      return;
    }
  }
  if (full && !stopping_) {
    buffer->recorded = 0;
    stream_->Queue(buffer);
    return;
  }
  // Less than full: the device was reset. The recording ends here.
  EndRecording();
}

void Recorder::EndRecording() {
  FinishFile();
  mode_ = 0;
  state_ = 0;
}

Recorder::Error Recorder::Append(const uint8_t* data, uint32_t bytes) {
  const uint64_t room = kLargestData - std::min(bytesWritten_, kLargestData);
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(bytes, room));
  const int fd = ::fileno(file_->file());
  const size_t done = fileio::WriteUpTo(fd, data, wanted);
  bytesWritten_ += done;
  if (done < wanted) return kCannotWrite;
  return wanted < bytes ? kFileFull : kNone;
}

void Recorder::FinishFile() {
  if (!file_) return;
  // A write cut short may have left part of a frame: the file ends at the last whole one.
  const uint64_t data = bytesWritten_ / 4 * 4;
  const auto header = CdHeader(static_cast<uint32_t>(data));
  const int fd = ::fileno(file_->file());
  // Cutting and rewriting the header only touch what is there: they work on a full disk.
  const bool ok = ::ftruncate(fd, static_cast<off_t>(kHeaderBytes + data)) == 0 &&
                  fileio::WriteAllAt(fd, header.data(), header.size(), 0) && file_->Commit();
  if (!ok) {
    file_->Discard();
    error_ = kCannotWrite;
  }
  file_.reset();
}

}  // namespace velmora::fxrack

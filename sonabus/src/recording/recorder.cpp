#include "recording/recorder.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

namespace audio = velmora::audio;

bool Recorder::Init(int32_t device, const char* fileName) {
  Release();
  const bool fileMode = mode_.load() == 0;
  {
    std::lock_guard lock(fileLock_);
    fileMode_ = fileMode;
    if (fileMode) {
      error_.store(kCannotCreateFile);
      if (!fileName || !file_.Create(fileName)) return false;
    }
  }
  // Every failure from here on leaves no file behind: the temporary goes.
  auto fail = [&](Error error) {
    stream_.reset();
    memory_ = {};
    std::lock_guard lock(fileLock_);
    file_.Discard();
    error_.store(error);
    return false;
  };
  try {
    memory_.assign(size_t{kBufferCount} * kBufferBytes, 0);
  } catch (const std::bad_alloc&) {
    return fail(kNoBufferMemory);
  }
  const audio::PcmFormat format{kSampleRate, kChannels, kBitsPerSample};
  stream_ = audio::InputStream::Open(device, format,
                                     [this](audio::Buffer* b) { OnBufferFilled(b); });
  if (!stream_) return fail(kCannotOpenDevice);
  for (uint32_t i = 0; i < kBufferCount; ++i) {
    buffers_[i] = audio::Buffer{memory_.data() + size_t{i} * kBufferBytes, kBufferBytes, 0,
                                nullptr};
    if (stream_->Queue(&buffers_[i]) != audio::Result::Ok) return fail(kCannotQueueBuffer);
  }
  state_.store(kIdle);
  error_.store(kNoError);
  sessionOpen_.store(true);
  return true;
}

bool Recorder::Start() {
  if (!stream_ || !sessionOpen_.load()) return false;
  state_.store(kRecording);
  if (stream_->Start() == audio::Result::Ok) return true;
  state_.store(kIdle);
  return false;
}

void Recorder::Stop() {
  if (!stream_) return;
  // The device hands back the buffer it was filling with what it holds, and the
  // callback finishes the recording with it; the other buffers come back empty.
  stream_->Reset();
  Release();
}

bool Recorder::Close() {
  const bool wasOpen = sessionOpen_.load();
  state_.store(kIdle);
  Release();
  return wasOpen;
}

void Recorder::OnBufferFilled(audio::Buffer* buffer) {
  if (state_.load() != kRecording) return;
  std::lock_guard lock(fileLock_);
  if (fileMode_ && !file_.open()) return;
  const uint32_t recorded = std::min(buffer->recorded, buffer->bytes);
  const bool full = recorded == buffer->bytes;
  // A full buffer goes straight back to the device, which has 29 more queued meanwhile.
  if (full) stream_->Queue(buffer);
  MeasureLevels(buffer->data, recorded);
  if (fileMode_ && recorded > 0) {
    switch (file_.Append(buffer->data, recorded)) {
      case RecordingFile::Appended::kAll:
        break;
      case RecordingFile::Appended::kFull:
        return StopWriting(kFileFull);
      case RecordingFile::Appended::kFailed:
        return StopWriting(kCannotWrite);
    }
  }
  // A buffer that comes back short means the device was reset: the recording ends.
  if (!full) Finish();
}

void Recorder::StopWriting(Error why) {
  // Called with fileLock_ held. The buffers that come back from now on are dropped; the
  // device itself is released by Stop or Close.
  error_.store(why);
  Finish();
}

void Recorder::MeasureLevels(const uint8_t* data, uint32_t bytes) {
  const uint32_t frames = bytes / kBytesPerFrame;
  if (frames == 0) return;
  uint64_t left = 0;
  uint64_t right = 0;
  for (uint32_t f = 0; f < frames; ++f) {
    left += static_cast<uint64_t>(std::abs(int32_t{LoadSample(data + f * kBytesPerFrame)}));
    right += static_cast<uint64_t>(std::abs(int32_t{LoadSample(data + f * kBytesPerFrame + 2)}));
  }
  levelLeft_.store(static_cast<int32_t>(left / frames), std::memory_order_relaxed);
  levelRight_.store(static_cast<int32_t>(right / frames), std::memory_order_relaxed);
}

void Recorder::Finish() {
  // Called with fileLock_ held.
  if (fileMode_ && file_.open() && !file_.Commit()) error_.store(kCannotWrite);
  fileMode_ = false;
  mode_.store(0);
  state_.store(kIdle);
  sessionOpen_.store(false);
}

void Recorder::Release() {
  state_.store(kIdle);
  if (stream_) {
    // Once the reset returns every buffer is back and the device thread is idle.
    stream_->Reset();
    stream_.reset();
  }
  memory_ = {};
  std::lock_guard lock(fileLock_);
  if (sessionOpen_.load()) Finish();
}

}  // namespace velmora::sonabus

#include "playback/output_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

namespace audio = velmora::audio;

OutputEngine::~OutputEngine() { Disconnect(); }

bool OutputEngine::Connect(SampleSource* source, int32_t device) {
  if (!source) return false;
  Disconnect();
  try {
    memory_.assign(size_t{kBufferCount} * kBufferBytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t i = 0; i < kBufferCount; ++i) {
    buffers_[i] = audio::Buffer{memory_.data() + size_t{i} * kBufferBytes, kBufferBytes, 0,
                                nullptr};
  }
  const audio::PcmFormat format{kSampleRate, kChannels, kBitsPerSample};
  stream_ = audio::OutputStream::Open(device, format,
                                      [this](audio::Buffer* b) { OnBufferDone(b); });
  if (!stream_) {
    memory_ = {};
    return false;
  }
  source_.store(source);
  state_.store(kStopped);
  lastBuffer_.store(kNoLastBuffer);
  levelLeft_.store(0);
  levelRight_.store(0);
  return true;
}

void OutputEngine::Disconnect() {
  if (!stream_) return;
  Stop();
  SetSource(nullptr);
  // Closing joins the device's thread; with the state stopped its last hand-backs do
  // nothing.
  stream_.reset();
  memory_ = {};
}

bool OutputEngine::Play() {
  drainCount_.store(0);
  if (!stream_ || state_.load() != kStopped) return false;
  // Buffers still on their way back from an end the device thread saw come back now,
  // and the position starts at 0 with buffer 0.
  stream_->Reset();

  uint32_t filled = 0;
  uint32_t last = kNoLastBuffer;
  {
    std::lock_guard busy(refillLock_);
    SampleSource* source = source_.load();
    if (source) source->Rewind();
    for (uint32_t i = 0; i < kBufferCount; ++i) {
      const uint32_t got = ReadChain(source, buffers_[i].data);
      filled = i + 1;
      if (got < kBufferBytes) {
        // A buffer with some sound is the last one; after an empty read the buffer is
        // queued all the same and the end is left to the drain count.
        last = got > 0 ? i : i + 1;
        break;
      }
    }
  }
  lastBuffer_.store(last);
  stream_->Pause();
  state_.store(kPlaying);
  for (uint32_t i = 0; i < filled; ++i) {
    buffers_[i].bytes = kBufferBytes;  // always the full length, whatever the read gave
    if (stream_->Queue(&buffers_[i]) != audio::Result::Ok) {
      stream_->Reset();
      if (ErrorCallback report = errorCallback_.load()) report(0);
      break;
    }
  }
  stream_->Restart();
  return true;
}

void OutputEngine::Stop() {
  state_.store(kStopped);
  // Every buffer comes back before Reset returns; with the state stopped none is refilled.
  if (stream_) stream_->Reset();
}

void OutputEngine::Pause() {
  if (!stream_ || state_.load() != kPlaying) return;
  stream_->Pause();
  int32_t expected = kPlaying;
  state_.compare_exchange_strong(expected, kPaused);
}

void OutputEngine::Resume() {
  if (!stream_) return;
  int32_t expected = kPaused;
  if (state_.compare_exchange_strong(expected, kPlaying)) stream_->Restart();
}

uint32_t OutputEngine::Position(int32_t unit) const {
  const uint64_t frames = stream_ ? stream_->PositionFrames() : 0;
  switch (unit) {
    case kMilliseconds: return static_cast<uint32_t>(frames * 1000 / kSampleRate);
    case kFrames: return static_cast<uint32_t>(frames);
    case kBytes: return static_cast<uint32_t>(frames * kBytesPerFrame);
    default: return 0;
  }
}

void OutputEngine::SetSource(SampleSource* source) {
  std::lock_guard busy(refillLock_);
  source_.store(source);
}

uint32_t OutputEngine::Refill(uint32_t index) {
  std::lock_guard busy(refillLock_);
  return ReadChain(source_.load(), buffers_[index].data);
}

uint32_t OutputEngine::ReadChain(SampleSource* source, uint8_t* buffer) {
  // Cleared first: what a short read does not cover would otherwise sound again from
  // the buffer's previous trip round the ring.
  std::memset(buffer, 0, kBufferBytes);
  if (!source) return 0;
  return std::min(source->Read(buffer, kBufferBytes), kBufferBytes);
}

void OutputEngine::OnBufferDone(audio::Buffer* buffer) {
  // A buffer that finished before a pause took hold is refilled too, or the ring would
  // lose it; after a stop nothing is.
  if (state_.load() == kStopped) return;
  const auto index = static_cast<uint32_t>(buffer - buffers_.data());
  if (index >= kBufferCount) return;
  if (index == lastBuffer_.load()) {
    EndFromDevice();
    return;
  }
  const uint32_t got = Refill(index);
  if (got > 0) {
    if (got < kBufferBytes) lastBuffer_.store(index);
    QueueOrReport(buffer);
  } else if (drainCount_.load() == 0) {
    drainCount_.store(kDrainRefills);
  } else if (drainCount_.fetch_sub(1) == 1) {
    EndFromDevice();
    return;
  }
  MeasureSoundingBuffer();
}

void OutputEngine::QueueOrReport(audio::Buffer* buffer) {
  buffer->bytes = kBufferBytes;
  if (stream_->Queue(buffer) == audio::Result::Ok) return;
  stream_->Reset();
  if (ErrorCallback report = errorCallback_.load()) report(0);
}

void OutputEngine::EndFromDevice() {
  state_.store(kStopped);
  // Inside the device's callback the reset only asks; the buffers come back (and are
  // ignored) once this callback returns.
  stream_->Reset();
}

void OutputEngine::MeasureSoundingBuffer() {
  const uint64_t frames = stream_->PositionFrames();
  const uint64_t index = (frames * kBytesPerFrame / kBufferBytes) % kBufferCount;
  const uint8_t* data = buffers_[index].data;
  int32_t left = 0;
  int32_t right = 0;
  for (uint32_t f = 0; f < kBufferBytes / kBytesPerFrame; ++f) {
    left = std::max(left, std::abs(int32_t{LoadSample(data + f * kBytesPerFrame)}));
    right = std::max(right, std::abs(int32_t{LoadSample(data + f * kBytesPerFrame + 2)}));
  }
  // A sample of -32768 would give 32768, one beyond the 16-bit range callers expect.
  levelLeft_.store(std::min(left, 32767), std::memory_order_relaxed);
  levelRight_.store(std::min(right, 32767), std::memory_order_relaxed);
}

}  // namespace velmora::sonabus

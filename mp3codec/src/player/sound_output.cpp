/*
 * Feeds a device stream from a fixed set of equal buffers: free_ holds those not queued, Write
 * takes one, copies up to kBufferBytes into it and queues it, and the stream's completion callback
 * BufferDone puts it back and signals freed_. Drain waits until every buffer is back. A
 * process-wide card volume carries the last pair applied to the device over to the next output
 * opened. While muted, the device is set to zero and the wanted pair is only stored.
 */
#include "player/sound_output.h"

#include <algorithm>
#include <cstring>

namespace velmora::mp3codec {
namespace {

// The card keeps its wave volume between players, as a sound card does; a new output
// starts with the pair the last one left.
struct CardVolume {
  std::mutex mutex;
  bool known = false;
  uint32_t left = audio::kMaxVolume;
  uint32_t right = audio::kMaxVolume;
};

CardVolume& TheCardVolume() {
  static CardVolume volume;
  return volume;
}

}  // namespace

// storage_ owns the bytes and each Buffer points into its own vector; every buffer starts free.
SoundOutput::SoundOutput() : storage_(kBufferCount), buffers_(kBufferCount) {
  for (size_t i = 0; i < kBufferCount; ++i) {
    storage_[i].resize(kBufferBytes);
    buffers_[i].data = storage_[i].data();
    buffers_[i].bytes = kBufferBytes;
    free_.push_back(&buffers_[i]);
  }
}

SoundOutput::~SoundOutput() {
  // Closing the stream hands every queued buffer back before the buffers go away.
  stream_.reset();
}

std::unique_ptr<SoundOutput> SoundOutput::Open(uint32_t sampleRate, uint16_t channels) {
  std::unique_ptr<SoundOutput> output(new SoundOutput());
  audio::PcmFormat format;
  format.sampleRate = sampleRate;
  format.channels = channels;
  format.bitsPerSample = 16;
  // The callback captures a raw pointer; it stays valid because the destructor closes stream_
  // before any member is freed.
  SoundOutput* self = output.get();
  output->stream_ = audio::OutputStream::Open(
      audio::kDefaultDevice, format, [self](audio::Buffer* buffer) { self->BufferDone(buffer); });
  if (!output->stream_) return nullptr;

  CardVolume& card = TheCardVolume();
  std::lock_guard<std::mutex> lock(card.mutex);
  // The first output keeps the device's own volume; later ones start with the pair the last output
  // set.
  if (card.known) output->stream_->SetVolume(card.left, card.right);
  uint32_t left = 0;
  uint32_t right = 0;
  output->stream_->GetVolume(&left, &right);
  output->volumeLeft_ = left;
  output->volumeRight_ = right;
  // Balance comes from the pair: left 65535 and right 32767 give 32767 / 98302 ≈ 0.33, and a 0,0
  // pair gives the centre 0.5.
  output->balance_ = left + right == 0 ? 0.5 : static_cast<double>(right) / (left + right);
  return output;
}

void SoundOutput::BufferDone(audio::Buffer* buffer) {
  std::lock_guard<std::mutex> lock(mutex_);
  free_.push_back(buffer);
  freed_.notify_all();
}

void SoundOutput::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  freed_.notify_all();
}

void SoundOutput::Write(const std::vector<int16_t>& samples, const std::atomic<int32_t>& stop) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
  size_t remaining = samples.size() * sizeof(int16_t);
  while (remaining > 0) {
    audio::Buffer* buffer = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Blocks while all buffers are queued; Wake or a freed buffer makes it look at stop again.
      freed_.wait(lock, [&] { return !free_.empty() || stop != 0; });
      if (stop != 0) return;
      buffer = free_.back();
      free_.pop_back();
    }
    // A frame longer than one buffer is split: 6000 bytes go out as 4608 and then 1392.
    const size_t chunk = std::min(remaining, kBufferBytes);
    std::memcpy(buffer->data, bytes, chunk);
    buffer->bytes = static_cast<uint32_t>(chunk);
    if (stream_->Queue(buffer) != audio::Result::Ok) {
      // The buffer goes back to free_ so the free count can still reach kBufferCount and Drain can
      // finish.
      BufferDone(buffer);
      return;
    }
    bytes += chunk;
    remaining -= chunk;
  }
}

void SoundOutput::Drain(const std::atomic<int32_t>& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  // All buffers free means nothing is still queued on the device.
  freed_.wait(lock, [&] { return free_.size() == kBufferCount || stop != 0; });
}

void SoundOutput::Pause() { stream_->Pause(); }
void SoundOutput::Restart() { stream_->Restart(); }
void SoundOutput::Reset() { stream_->Reset(); }

void SoundOutput::Mute() {
  muted_ = true;
  stream_->SetVolume(0, 0);
}

void SoundOutput::Unmute() {
  muted_ = false;
  stream_->SetVolume(volumeLeft_, volumeRight_);
}

void SoundOutput::SetVolume(uint32_t left, uint32_t right) {
  volumeLeft_ = left;
  volumeRight_ = right;
  // While muted the pair is only stored for Unmute, and the card volume is left unchanged.
  if (muted_) return;
  stream_->SetVolume(left, right);
  CardVolume& card = TheCardVolume();
  std::lock_guard<std::mutex> lock(card.mutex);
  card.known = true;
  card.left = left;
  card.right = right;
}

void SoundOutput::GetVolume(uint32_t* left, uint32_t* right) const {
  // A muted device reads 0,0, so the stored pair is returned instead; level and balance calls keep
  // working during Release's mute.
  if (muted_) {
    *left = volumeLeft_;
    *right = volumeRight_;
    return;
  }
  stream_->GetVolume(left, right);
}

}  // namespace velmora::mp3codec

/*
 * Runs one player: Init opens a WAV or MPEG source and a sound output, then starts a thread that
 * decodes frames and writes them to the output. The thread starts paused and waits on wake_ until
 * Restart clears paused_; Pause only pauses the device stream, so the thread keeps decoding until
 * Write blocks on full buffers. decoderMutex_ is shared by the thread's decode, seeks and the
 * equaliser. Release raises stopRequested_, wakes every wait, empties the output, joins the thread
 * and only then frees the source, output and mixer.
 */
#include "player/player.h"

#include <algorithm>
#include <vector>

namespace velmora::mp3codec {
namespace {

constexpr int32_t kSampleFormat16Bit = 16;
constexpr int kDefaultMixer = 0;

}  // namespace

Player& Player::Instance() {
  static Player* player = new Player();
  return *player;
}

int32_t Player::Init(const std::string& path) {
  std::lock_guard<std::mutex> api(apiMutex_);
  // A second Init first stops the previous thread and frees its source and output before the
  // members are reused.
  Release();

  SourceOptions options;
  options.printErrors = true;
  options.skipDamage = true;
  OpenedSource opened = OpenPlayableSource(path, options);
  if (opened.failure == OpenFailure::kCreate) return MP3_PLAY_DECODER_NOT_CREATED;
  if (opened.failure != OpenFailure::kNone) return MP3_PLAY_NOT_OPENED;
  const StreamFormat format = opened.source->Format();
  std::unique_ptr<SoundOutput> output = SoundOutput::Open(format.sampleRate, format.channels);
  if (!output) {
    PrintDecoderError(ErrorSource::kOutput, MP3_DECODER_OUTPUT_ERROR,
                      "cannot open the sound output", "");
    return MP3_PLAY_NOT_OPENED;
  }
  // The mixer is optional; without one, SetMasterLevel only stores the level.
  if (audio::Mixer::DeviceCount() > 0) mixer_ = audio::Mixer::Open(kDefaultMixer);

  source_ = std::move(opened.source);
  output_ = std::move(output);
  equalizer_.reset();
  control_.sampleFormat = kSampleFormat16Bit;
  control_.sampleRate = static_cast<int32_t>(format.sampleRate);
  control_.channels = format.channels;
  control_.outputPorts = kAllOutputPorts;

  playDuration_ = source_->DurationMs();
  playPosition_ = 0;
  // The new thread waits in Run until Restart sets paused_ to 0.
  paused_ = 1;
  stopRequested_ = 0;
  // Set before the thread starts so Position reports a position at once rather than
  // MP3_PLAY_NOT_PLAYING.
  threadRunning_ = true;
  // A lambda keeps the thread's state type local to the library (no exported typeinfo).
  thread_ = std::thread([this] { Run(); });
  return MP3_PLAY_READY;
}

void Player::Run() {
  std::vector<int16_t> pcm;
  int32_t result = MP3_DECODER_OK;
  for (;;) {
    if (paused_ != 1) {
      {
        std::lock_guard<std::mutex> decoder(decoderMutex_);
        result = source_->DecodeFrame(&pcm);
        // Stored under the decoder lock so a seek's position is never overwritten by
        // the frame decoded before it.
        if (result == MP3_DECODER_OK) {
          playPosition_ = static_cast<int32_t>(source_->PositionFraction() * 100.0);
        }
      }
      // Write runs outside the decoder lock, so a seek or equaliser change is not held up while
      // Write waits for free buffers.
      if (result == MP3_DECODER_OK) output_->Write(pcm, stopRequested_);
    }
    if (stopRequested_ == 1) break;
    if (result == MP3_DECODER_END_OF_STREAM) {
      // The stream has ended when its last sound has played, not when it was decoded.
      output_->Drain(stopRequested_);
      break;
    }
    // Any other decoder result ends playback; a skipped frame just continues the loop.
    if (result != MP3_DECODER_OK && result != MP3_DECODER_FRAME_SKIPPED) break;
    // The predicate is rechecked under wakeMutex_, so a Restart or Release that happened between
    // the checks above and this wait is not missed.
    if (paused_ == 1) {
      std::unique_lock<std::mutex> lock(wakeMutex_);
      wake_.wait(lock, [this] { return paused_ != 1 || stopRequested_ == 1; });
    }
  }
  threadRunning_ = false;
}

int32_t Player::Restart() {
  std::lock_guard<std::mutex> api(apiMutex_);
  if (!source_) return MP3_DECODER_NO_PLAYER;
  {
    // paused_ changes under wakeMutex_ so the notify cannot fall between the thread's predicate
    // check and its wait.
    std::lock_guard<std::mutex> lock(wakeMutex_);
    paused_ = 0;
  }
  wake_.notify_all();
  output_->Restart();
  return MP3_DECODER_OK;
}

int32_t Player::Pause() {
  std::lock_guard<std::mutex> api(apiMutex_);
  if (!source_) return MP3_DECODER_NO_PLAYER;
  // paused_ is left unchanged: the thread fills the output's buffers and then blocks in Write
  // until Restart resumes the stream.
  output_->Pause();
  return MP3_DECODER_OK;
}

int32_t Player::SetPosition(int32_t percent) {
  std::lock_guard<std::mutex> api(apiMutex_);
  if (!source_) return MP3_DECODER_NO_PLAYER;
  percent = std::clamp(percent, 0, 100);
  std::lock_guard<std::mutex> decoder(decoderMutex_);
  // Set under the decoder lock before seeking, so a frame decoded afterwards overwrites it only
  // with a position past the seek.
  playPosition_ = percent;
  return source_->SeekFraction(percent * 0.01);
}

int32_t Player::Position() const {
  // Once the thread has ended, by stop, end of stream or error, this reports MP3_PLAY_NOT_PLAYING.
  return threadRunning_ ? playPosition_.load() : MP3_PLAY_NOT_PLAYING;
}

int32_t Player::DeInit() {
  std::lock_guard<std::mutex> api(apiMutex_);
  Release();
  return 0;
}

void Player::Release() {
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    stopRequested_ = 1;
  }
  wake_.notify_all();
  if (output_) {
    // Muting, pausing and resetting drops the queued sound silently; Unmute restores the stored
    // volume pair, and Wake makes a writer blocked in Write see stopRequested_.
    output_->Mute();
    output_->Pause();
    output_->Reset();
    output_->Unmute();
    output_->Wake();
  }
  // The join must come before the resets below, since the thread uses source_ and output_ until it
  // returns.
  if (thread_.joinable()) thread_.join();
  threadRunning_ = false;
  // The equaliser copy belongs to the decoder and goes with it.
  equalizer_.reset();
  output_.reset();
  source_.reset();
  mixer_.reset();
}

}  // namespace velmora::mp3codec

/*
 * Implements the public Player on top of FileDecoder and Playback. Open checks the path, then
 * reads the format and length from a decoder it then discards. Each Play opens a fresh decoder,
 * positions it and hands it to a new Playback. Positions are kept in frames and turned into
 * milliseconds with the file's rate. Between plays the last heard frame lives in positionFrames_;
 * during a play it comes from the Playback. A process-wide player behind a mutex backs the
 * fire-and-forget sound calls.
 */
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "file_decoder.h"
#include "playback.h"
#include "velmora/media.h"

namespace velmora::media {
namespace {

constexpr int64_t kMsPerSecond = 1000;
// Frames decoded and dropped at a time when a stream cannot seek.
constexpr size_t kSkipChunkFrames = 4096;

}  // namespace

const char* ResultText(Result result) {
  switch (result) {
    case Result::Ok: return "no error";
    case Result::NotFound: return "the file does not exist";
    case Result::NotSupported: return "the file cannot be played";
    case Result::DeviceError: return "no sound device";
    case Result::NotOpen: return "no file is open";
  }
  // Reached only for values outside the listed enumerators.
  return "unknown result";
}

class Player::Impl {
 public:
  ~Impl() { Close(); }

  Result Open(const std::string& path) {
    // Closing first stops the previous file's playback, even when the new open then fails.
    Close();
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A missing path, a status error and a directory all give NotFound.
    if (error || !std::filesystem::is_regular_file(status)) return Result::NotFound;
    // A zero-byte file is refused before any decoding, and so is a size query that fails.
    if (std::filesystem::file_size(path, error) == 0 || error) return Result::NotSupported;
    // Used only for format and length; every Play opens its own decoder.
    detail::FileDecoder decoder;
    const Result result = decoder.Open(path);
    if (result != Result::Ok) return result;
    path_ = path;
    rate_ = decoder.Format().sampleRate;
    lengthFrames_ = decoder.LengthFrames();
    positionFrames_ = 0;
    open_ = true;
    return Result::Ok;
  }

  void Close() {
    Stop();
    open_ = false;
    path_.clear();
    rate_ = 0;
    lengthFrames_ = 0;
    positionFrames_ = 0;
  }

  Result Play(int64_t fromMs) {
    if (!open_) return Result::NotOpen;
    // Read while any playback still runs; a negative fromMs resumes from this frame.
    const int64_t current = PositionFrames();
    Stop();
    // 1000 ms at 44100 Hz gives frame 44100.
    int64_t start = fromMs >= 0 ? fromMs * rate_ / kMsPerSecond : current;
    start = std::max<int64_t>(start, 0);
    // A start past the end is clamped: 5000 ms in a 500 ms file at 44100 Hz becomes 22050. The
    // playback then queues nothing, finishes at once and reports 500 ms.
    if (lengthFrames_ > 0) start = std::min(start, lengthFrames_);  // 0: length unknown
    // Set before starting, so a failed start still leaves the position at the requested frame.
    positionFrames_ = start;

    auto decoder = std::make_unique<detail::FileDecoder>();
    if (decoder->Open(path_) != Result::Ok) return Result::NotSupported;
    // When the decoder cannot seek, it decodes from the beginning and drops frames until it
    // reaches the start.
    if (start > 0 && !decoder->SeekToFrame(start)) SkipFrames(*decoder, start);
    playback_ = std::make_unique<detail::Playback>(std::move(decoder), start);
    const Result result = playback_->Start();
    // Dropping a playback that failed to start makes Mode report stopped.
    if (result != Result::Ok) playback_.reset();
    return result;
  }

  void Stop() {
    if (!playback_) return;
    // Keeps the frame heard last, so that a later Play with a negative start resumes there.
    positionFrames_ = playback_->Stop();
    playback_.reset();
  }

  int64_t PositionFrames() const {
    return playback_ ? playback_->PositionFrames() : positionFrames_;
  }

  // 22050 frames at 44100 Hz give 500 ms. With no file open the rate is 0, and the result is 0.
  int64_t ToMs(int64_t frames) const { return rate_ == 0 ? 0 : frames * kMsPerSecond / rate_; }

  bool open_ = false;
  std::string path_;
  int64_t rate_ = 0;
  int64_t lengthFrames_ = 0;
  int64_t positionFrames_ = 0;
  std::unique_ptr<detail::Playback> playback_;

 private:
  // Reaches `frames` by decoding from the start (streams without an index).
  static void SkipFrames(detail::FileDecoder& decoder, int64_t frames) {
    // One chunk is 4096 frames, 16384 bytes at four bytes per frame.
    std::vector<uint8_t> scratch(kSkipChunkFrames * decoder.Format().BytesPerFrame());
    while (frames > 0) {
      const size_t n = decoder.Read(scratch.data(),
                                    std::min<size_t>(kSkipChunkFrames, static_cast<size_t>(frames)));
      if (n == 0) break;
      frames -= static_cast<int64_t>(n);
    }
  }
};

Player::Player() : impl_(std::make_unique<Impl>()) {}
Player::~Player() = default;

Result Player::Open(const std::string& path) { return impl_->Open(path); }
void Player::Close() { impl_->Close(); }
bool Player::IsOpen() const { return impl_->open_; }
const std::string& Player::FileName() const { return impl_->path_; }
int64_t Player::LengthMs() const { return impl_->ToMs(impl_->lengthFrames_); }
Result Player::Play(int64_t fromMs) { return impl_->Play(fromMs); }
void Player::Stop() { impl_->Stop(); }
int64_t Player::PositionMs() const { return impl_->ToMs(impl_->PositionFrames()); }

int32_t Player::Mode() const {
  // A finished Playback stays until Stop or Close. So after the end, Mode reports stopped while
  // the position stays on the end frame.
  const bool sounding = impl_->playback_ && !impl_->playback_->Finished();
  return sounding ? kModePlaying : kModeStopped;
}

bool PlaybackAvailable() { return audio::OutputDeviceCount() > 0; }

namespace {

struct AsyncSound {
  std::mutex mutex;
  Player player;
};

// Lives until exit; its player is stopped and joined then. The audio layer's state is
// namespace-scope and so outlives it.
AsyncSound& Async() {
  // A function-local static: it is built on first use and destroyed at exit.
  static AsyncSound sound;
  return sound;
}

}  // namespace

bool PlayAsync(const std::string& path) {
  AsyncSound& sound = Async();
  std::lock_guard lock(sound.mutex);
  // Open closes the player first, so a new sound cuts off one that is still playing.
  if (sound.player.Open(path) != Result::Ok) return false;
  return sound.player.Play(0) == Result::Ok;
}

bool AsyncPlaying() {
  AsyncSound& sound = Async();
  std::lock_guard lock(sound.mutex);
  return sound.player.Mode() == kModePlaying;
}

void StopAsync() {
  AsyncSound& sound = Async();
  std::lock_guard lock(sound.mutex);
  // Close stops the playback and joins its feeding thread before it returns.
  sound.player.Close();
}

}  // namespace velmora::media

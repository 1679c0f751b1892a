// The one-file player: open a sound file by name, play it from a position in
// milliseconds, stop, read its length, position and mode, close.
//
// Decoding is FFmpeg's (WAV of any format, MP3 with or without ID3v2 and Xing, and what
// else it reads); the sound goes to the default device of the audio layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velmora::media {

// The values of Player::Mode.
inline constexpr int32_t kModeStopped = 525;
inline constexpr int32_t kModePlaying = 526;

enum class Result {
  Ok = 0,
  NotFound,      // no such file, or not a regular file
  NotSupported,  // not a sound file FFmpeg can decode (empty, truncated header, unknown codec)
  DeviceError,   // no sound device, or it refused the format
  NotOpen,       // no file is open
};

const char* ResultText(Result result);

// One player plays one file at a time. All calls are meant for one thread (the caller's);
// the sound is produced on the player's own thread.
class Player {
 public:
  Player();
  ~Player();  // stops and closes
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Closes whatever was open, then opens `path`. The position starts at 0.
  Result Open(const std::string& path);
  // Stops and forgets the file. Harmless when nothing is open.
  void Close();
  bool IsOpen() const;
  const std::string& FileName() const;

  // Length of the open file in ms (exact for WAV and for VBR MP3 with a Xing header);
  // 0 when nothing is open.
  int64_t LengthMs() const;

  // Plays from `fromMs` (clamped to 0..length), or from the current position when
  // fromMs is negative. Returns at once; the mode is kModePlaying until Stop or the end.
  // At the end the mode turns to kModeStopped and the position stays at the length.
  Result Play(int64_t fromMs = -1);
  // Stops the sound; the position stays where it was heard last.
  void Stop();

  // Position in ms of what has been heard.
  int64_t PositionMs() const;
  // kModePlaying or kModeStopped.
  int32_t Mode() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// True when something can be played: an output device (or the virtual one) exists.
bool PlaybackAvailable();

// Plays a short sound file on its own and returns at once (fire and forget). A new call
// replaces a sound still playing. false when the file cannot be opened or played.
bool PlayAsync(const std::string& path);
// True while the sound of PlayAsync is still playing.
bool AsyncPlaying();
// Stops the sound of PlayAsync, if any (for an orderly exit).
void StopAsync();

}  // namespace velmora::media

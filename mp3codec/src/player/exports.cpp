// Exported functions of the MP3-to-WAV conversion, the player and its output levels:
// each hands its arguments to the service's one instance.
#include <string>

#include "mp3codec.h"
#include "player/converter.h"
#include "player/player.h"

using velmora::mp3codec::Converter;
using velmora::mp3codec::Player;

namespace {

// A null path becomes the empty string; as a conversion destination that gives FileOutput::PathOf
// an empty path, so Start returns MP3_TO_WAV_DESTINATION_NOT_CREATED.
std::string PathArgument(const char* path) { return path ? std::string(path) : std::string(); }

}  // namespace

MP3CODEC_API int32_t Mp32WAVStart(const char* sourcePath, const char* destination) {
  // Ends any conversion still running before opening the new one and returns MP3_TO_WAV_STARTED or
  // an error code; the destination may be "wav:<path>", "raw:<path>", a bare path or "-".
  return Converter::Instance().Start(PathArgument(sourcePath), PathArgument(destination));
}
// Waits for the conversion thread to end and always returns 0.
MP3CODEC_API int32_t Mp32WAVStop(void) { return Converter::Instance().Stop(); }
// Percent of source bytes consumed, so 3,000,000 of 12,000,000 bytes gives 25, or
// MP3_TO_WAV_NOT_RUNNING when no conversion exists.
MP3CODEC_API int32_t Mp32WAVGetEncodeStatus(void) { return Converter::Instance().Status(); }

// The player and level calls check nothing here and return whatever the player instance returns.
MP3CODEC_API int32_t PlayInit(const char* path) { return Player::Instance().Init(PathArgument(path)); }
MP3CODEC_API int32_t PlayPause(void) { return Player::Instance().Pause(); }
MP3CODEC_API int32_t PlayRestart(void) { return Player::Instance().Restart(); }
MP3CODEC_API int32_t SetPlayPosition(int32_t percent) { return Player::Instance().SetPosition(percent); }
MP3CODEC_API int32_t GetPlayPosition(void) { return Player::Instance().Position(); }
MP3CODEC_API int32_t GetPlayDuration(void) { return Player::Instance().Duration(); }
MP3CODEC_API int32_t PlayDeInit(void) { return Player::Instance().DeInit(); }

MP3CODEC_API int32_t GetMasterLevel(void) { return Player::Instance().GetMasterLevel(); }
MP3CODEC_API int32_t SetMasterLevel(int32_t level) { return Player::Instance().SetMasterLevel(level); }
MP3CODEC_API int32_t GetPCMLevel(void) { return Player::Instance().GetPCMLevel(); }
MP3CODEC_API int32_t SetPCMLevel(int32_t level) { return Player::Instance().SetPCMLevel(level); }
MP3CODEC_API int32_t GetBalance(void) { return Player::Instance().GetBalance(); }
MP3CODEC_API int32_t SetBalance(int32_t balance) { return Player::Instance().SetBalance(balance); }
// The band pointer reaches the player as given, null included.
MP3CODEC_API int32_t GetEQUInfo(EqualizerBands* bands) { return Player::Instance().GetEQUInfo(bands); }
MP3CODEC_API int32_t SetEQUInfo(const EqualizerBands* bands) { return Player::Instance().SetEQUInfo(bands); }

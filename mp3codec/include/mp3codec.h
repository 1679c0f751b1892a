// Public interface of libmp3codec.so: every exported function, with the records that cross
// the library boundary. Plain C, so any caller can bind the functions by name.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define MP3CODEC_EXTERN_C extern "C"
#else
#define MP3CODEC_EXTERN_C
#endif

// Marks an exported function: default visibility here; on Windows this would be
// dllexport with the standard calling convention.
#define MP3CODEC_API MP3CODEC_EXTERN_C __attribute__((visibility("default")))

// ---- MP3-to-WAV conversion, player, output levels and equaliser ------------------------

// The player's output control block: seven 32-bit fields in this order.
typedef struct OutputControl {
  int32_t sampleFormat;
  int32_t sampleRate;
  int32_t channels;
  int32_t masterLevel;  // 0..100
  int32_t pcmLevel;     // 0..100
  int32_t balance;      // 0..100, 50 = centre
  int32_t outputPorts;
} OutputControl;

#define MP3CODEC_EQUALIZER_BANDS 32
// Equaliser gains, one signed byte per MPEG audio subband, lowest first: the left
// channel's 32, then the right channel's. v scales its subband by 1 + v/32 (v >= 0) or
// 1/(1 - v/32) (v < 0): 0 leaves it, +32 doubles it, -32 halves it.
typedef struct EqualizerBands {
  int8_t left[MP3CODEC_EQUALIZER_BANDS];
  int8_t right[MP3CODEC_EQUALIZER_BANDS];
} EqualizerBands;

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(OutputControl) == 28 && offsetof(OutputControl, masterLevel) == 12);
static_assert(offsetof(OutputControl, balance) == 20 && offsetof(OutputControl, outputPorts) == 24);
static_assert(sizeof(EqualizerBands) == 64 && offsetof(EqualizerBands, right) == 32);
#endif

// MP3-to-WAV conversion on a worker thread. `destination` is "wav:<path>" (RIFF WAVE,
// 16-bit PCM), "raw:<path>" or a bare path (headerless 16-bit PCM), or "-" (standard
// output). 0 started; 1100 decoder not created, 1101 source not attached, 1102 source not
// opened. A conversion still running is stopped first.
MP3CODEC_API int32_t Mp32WAVStart(const char* sourcePath, const char* destination);
// Returns 0 once the conversion thread has ended (at once when none runs).
MP3CODEC_API int32_t Mp32WAVStop(void);
// Percent of the source consumed 0..100, or -1024 when no conversion runs.
MP3CODEC_API int32_t Mp32WAVGetEncodeStatus(void);

// Player of one MP3 or PCM WAV file on the default sound device. PlayInit: 0 ready and
// paused, 1000 decoder not created, 1001 output or file not opened; a player that exists
// is released first. The other calls return the decoder's result (0 done); without a
// player they do nothing and return 6.
MP3CODEC_API int32_t PlayInit(const char* path);
MP3CODEC_API int32_t PlayPause(void);
MP3CODEC_API int32_t PlayRestart(void);
// Seeks to a percentage of the stream (clamped to 0..100); GetPlayPosition reads it at once.
MP3CODEC_API int32_t SetPlayPosition(int32_t percent);
// Percent reached by the last decoded frame, or -1 when the play thread has ended.
MP3CODEC_API int32_t GetPlayPosition(void);
// Duration of the file in milliseconds as the decoder reported it at PlayInit.
MP3CODEC_API int32_t GetPlayDuration(void);
// Stops playback (queued sound is dropped) and releases the player. Returns 0.
MP3CODEC_API int32_t PlayDeInit(void);

// Levels 0..100 (values outside are clamped). The setters return 0; without a player
// they only store the value and the getters return what was stored.
MP3CODEC_API int32_t GetMasterLevel(void);
MP3CODEC_API int32_t SetMasterLevel(int32_t level);
MP3CODEC_API int32_t GetPCMLevel(void);
MP3CODEC_API int32_t SetPCMLevel(int32_t level);
// 0 left only, 50 centre, 100 right only.
MP3CODEC_API int32_t GetBalance(void);
MP3CODEC_API int32_t SetBalance(int32_t balance);
// Equaliser of the player; null switches it off. GetEQUInfo fills 64 bytes (zeros when
// none is set). Without a player both do nothing. Return 0.
MP3CODEC_API int32_t GetEQUInfo(EqualizerBands* bands);
MP3CODEC_API int32_t SetEQUInfo(const EqualizerBands* bands);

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

// ---- Encoding job, tag file names and uncooking ---------------------------------------

#pragma pack(push, 1)

// The 128-byte ID3v1 block as it ends an MP3 file: "TAG", then blank-padded text.
typedef struct Id3v1Tag {
  char tagId[3];  // "TAG"
  char title[30];
  char artist[30];
  char album[30];
  char year[4];
  char comment[30];
  uint8_t genre;
} Id3v1Tag;

// The parameters of one encoding job (MP3InitStream), 168 bytes, little-endian.
typedef struct Mp3EncodeParams {
  int32_t stereoMode;      // 0 stereo, 1 joint stereo, 2 joint stereo with mid/side forced, 3 mono
  int32_t bitRate;         // kbps: the constant bit rate, or the VBR minimum
  int32_t maxBitRate;      // kbps: VBR maximum; equal to bitRate selects constant bit rate
  int32_t quality;         // encoder quality 0..9, 0 best
  int32_t privateBit;      // nonzero: private bit in every frame header
  int32_t crc;             // nonzero: frames protected by a CRC
  int32_t copyright;       // nonzero: copyright bit
  int32_t original;        // nonzero: original bit
  int32_t writeVbrHeader;  // exactly 1: write the Xing VBR header (VBR only)
  int32_t vbrQuality;      // VBR quality 0..9, 0 best
  Id3v1Tag tag;            // appended to the MP3 file when it begins with "TAG"
} Mp3EncodeParams;

// The first 18 bytes of a WAV file's fmt chunk body, in the file's layout.
typedef struct WaveFormatInfo {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
} WaveFormatInfo;

#pragma pack(pop)

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(Id3v1Tag) == 128);
static_assert(offsetof(Id3v1Tag, title) == 3 && offsetof(Id3v1Tag, artist) == 33);
static_assert(offsetof(Id3v1Tag, album) == 63 && offsetof(Id3v1Tag, year) == 93);
static_assert(offsetof(Id3v1Tag, comment) == 97 && offsetof(Id3v1Tag, genre) == 127);
static_assert(sizeof(Mp3EncodeParams) == 168);
static_assert(offsetof(Mp3EncodeParams, bitRate) == 4 && offsetof(Mp3EncodeParams, maxBitRate) == 8);
static_assert(offsetof(Mp3EncodeParams, quality) == 12 && offsetof(Mp3EncodeParams, privateBit) == 16);
static_assert(offsetof(Mp3EncodeParams, crc) == 20 && offsetof(Mp3EncodeParams, copyright) == 24);
static_assert(offsetof(Mp3EncodeParams, original) == 28);
static_assert(offsetof(Mp3EncodeParams, writeVbrHeader) == 32);
static_assert(offsetof(Mp3EncodeParams, vbrQuality) == 36 && offsetof(Mp3EncodeParams, tag) == 40);
static_assert(sizeof(WaveFormatInfo) == 18);
static_assert(offsetof(WaveFormatInfo, nSamplesPerSec) == 4);
static_assert(offsetof(WaveFormatInfo, nAvgBytesPerSec) == 8);
static_assert(offsetof(WaveFormatInfo, nBlockAlign) == 12);
static_assert(offsetof(WaveFormatInfo, wBitsPerSample) == 14 && offsetof(WaveFormatInfo, cbSize) == 16);
#endif

// Encoding job: one WAV file into one MP3 file on a worker thread. Results: 0 or an error
// code (10 source not opened, 20 target not created, 30 header too short, 50 bad stereo
// mode, 60 settings rejected by the encoder, 70 no data chunk, 80/90/100 no conversion).
MP3CODEC_API int32_t GetWaveInfo(const char* sourcePath, WaveFormatInfo* info);
MP3CODEC_API int32_t MP3InitStream(const char* sourcePath, const char* targetPath,
                                   const Mp3EncodeParams* params);
MP3CODEC_API int32_t StartEncoding(void);
// -1024 finished, -512 not running (never started, stopped or failed), else per cent.
MP3CODEC_API int32_t GetEncodeStatus(void);
MP3CODEC_API int32_t MP3DeInitStream(void);

// A file name "artist-album-title" plus the genre number and "3" built from a tag block;
// `destination` holds at least 97 bytes. Returns 0.
MP3CODEC_API int32_t GetMp3PlusFileName(char* destination, const Id3v1Tag* tag);
// Copies a file dropping every carriage return that stands directly before a line feed.
// 0 done, 10 source not opened, 20 destination not created (or not written).
MP3CODEC_API int32_t UncookMp3(const char* sourcePath, const char* destinationPath);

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
// opened, 1103 destination not created (or the source itself). A conversion still running
// is stopped first.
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

// Every result and status code the library returns, by name (an enum adds no symbol).
// The values are those of the functions' documentation above and below.
enum Mp3CodecResult {
  // GetWaveInfo, MP3InitStream; UncookMp3 returns 0, 10 or 20 of these.
  MP3_ENCODE_OK = 0,
  MP3_ENCODE_SOURCE_NOT_OPENED = 10,
  MP3_ENCODE_TARGET_NOT_CREATED = 20,
  MP3_ENCODE_HEADER_TOO_SHORT = 30,
  MP3_ENCODE_BAD_STEREO_MODE = 50,
  MP3_ENCODE_SETTINGS_REJECTED = 60,
  MP3_ENCODE_NO_DATA_CHUNK = 70,
  MP3_ENCODE_NO_CONVERTER = 80,
  MP3_ENCODE_NO_BUFFER_SIZE = 90,
  MP3_ENCODE_NO_CONVERSION_BUFFER = 100,
  // GetEncodeStatus: the job finished; the job is not running (never started, stopped or
  // failed); any other value is the per cent done.
  MP3_ENCODE_STATUS_FINISHED = -1024,
  MP3_ENCODE_STATUS_NOT_RUNNING = -512,

  // Mp32WAVStart; Mp32WAVGetEncodeStatus returns MP3_TO_WAV_NOT_RUNNING or the per cent.
  MP3_TO_WAV_STARTED = 0,
  MP3_TO_WAV_DECODER_NOT_CREATED = 1100,
  MP3_TO_WAV_SOURCE_NOT_ATTACHED = 1101,
  MP3_TO_WAV_SOURCE_NOT_OPENED = 1102,
  MP3_TO_WAV_DESTINATION_NOT_CREATED = 1103,  // cannot be created, or is the source itself
  MP3_TO_WAV_NOT_RUNNING = -1024,

  // PlayInit; GetPlayPosition returns MP3_PLAY_NOT_PLAYING or the per cent.
  MP3_PLAY_READY = 0,
  MP3_PLAY_DECODER_NOT_CREATED = 1000,
  MP3_PLAY_NOT_OPENED = 1001,
  MP3_PLAY_NOT_PLAYING = -1,

  // The decoder's results: PlayPause, PlayRestart and SetPlayPosition pass them through.
  MP3_DECODER_OK = 0,
  MP3_DECODER_FRAME_SKIPPED = 1,  // a damaged frame was skipped; decoding goes on
  MP3_DECODER_END_OF_STREAM = 2,
  MP3_DECODER_INPUT_ERROR = 3,    // the file cannot be read or is not a stream we decode
  MP3_DECODER_DECODE_ERROR = 4,
  MP3_DECODER_OUTPUT_ERROR = 5,
  MP3_DECODER_NO_PLAYER = 6       // there is no player: nothing was done
};

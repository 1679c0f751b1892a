// Public interface of libsonabus.so: every exported function, with the records that cross
// the library boundary. Plain C, so any caller can bind the functions by name.
#pragma once

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
#define SONABUS_EXTERN_C extern "C"
#else
#define SONABUS_EXTERN_C
#endif

// Marks an exported function: default visibility here; on Windows this would be
// dllexport with the standard calling convention.
#define SONABUS_API SONABUS_EXTERN_C __attribute__((visibility("default")))

// What the functions that act return (each function's comment says so): 1 done, 0 not
// done. Getters return their value instead.
enum SonabusResult { SONABUS_FAILED = 0, SONABUS_DONE = 1 };

// Called by long-running functions with a progress count (frames or bytes, as each
// function says); a nonzero result asks the running operation to stop.
typedef int32_t (*ProgressCallback)(int32_t count);

// Every processing object (reader, effect, mixer, track) is handed out as its address.
typedef void* SonabusHandle;

// The 18-byte copy of a file's format chunk that GetWavHeader fills.
#pragma pack(push, 1)
typedef struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
} WAVEFORMATEX;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
static_assert(__builtin_offsetof(WAVEFORMATEX, nSamplesPerSec) == 4, "layout");
static_assert(__builtin_offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8, "layout");
static_assert(__builtin_offsetof(WAVEFORMATEX, nBlockAlign) == 12, "layout");
static_assert(__builtin_offsetof(WAVEFORMATEX, cbSize) == 16, "layout");
#endif

// The drawing surface of DrawWave: the wave form is handed to `polyline` as one open
// polyline in pixel coordinates, drawn with whatever pen the caller's surface holds.
typedef struct WavePoint {
  int32_t x;
  int32_t y;
} WavePoint;
typedef struct WaveCanvas {
  void* user;
  void (*polyline)(void* user, const WavePoint* points, int32_t count);
} WaveCanvas;

// WAV file utilities (CD format: PCM, 2 channels, 16 bits, 44100 Hz, except the first two).
SONABUS_API int32_t GetWavHeader(const char* fileName, WAVEFORMATEX* format);
SONABUS_API int32_t GetWavLengthMS(const char* fileName);
SONABUS_API int32_t PauseEinfuegen(const char* fileName, uint32_t seconds);
SONABUS_API int32_t PauseLoeschen(const char* fileName, uint32_t seconds);
SONABUS_API int32_t WaveGetMaxPeak(const char* fileName, ProgressCallback callback);
SONABUS_API int32_t NormalizeWave(const char* fileName, ProgressCallback callback);
SONABUS_API void DrawWave(const char* fileName, WaveCanvas* canvas, int32_t width,
                          int32_t height);
SONABUS_API int32_t Ampl2TenthdB(int32_t amplitude);
SONABUS_API int32_t Beat2Delay(uint32_t beatsPerMinute, uint32_t multiplier);

// WaveFile: a CD-format WAV file as the first link of a chain.
SONABUS_API SonabusHandle WaveFile_Create(void);
SONABUS_API int32_t WaveFile_LoadFile(SonabusHandle h, const char* fileName);
SONABUS_API int32_t WaveFile_SetParam(SonabusHandle h, uint32_t startFrame, uint32_t endFrame,
                                      uint32_t loop);
SONABUS_API int32_t WaveFile_SetPreload(SonabusHandle h, uint32_t preload);
SONABUS_API int32_t WaveFile_GetMaxSamples(SonabusHandle h);
SONABUS_API int32_t WaveFile_Destroy(SonabusHandle h);

// The stream writer: renders a chain into a CD-format WAV file (one per process).
SONABUS_API int32_t WaveStream_Init(SonabusHandle source, const char* fileName);
SONABUS_API int32_t WaveStream_SetEndPos(uint32_t frames);
SONABUS_API int32_t WaveStream_Start(ProgressCallback callback);
SONABUS_API int32_t WaveStream_Cancel(void);

// Sets the length of any file (truncates or extends with zero bytes).
SONABUS_API int32_t ResizeFile(const char* fileName, int32_t newSize);

// Effect objects. Levels and gains in thousandths or per cent, times in ms.
// Connect, Mixer_AddItem and Track_ModifyEntry refuse (0) a source that is the object
// itself or reads from it through other objects: a chain never loops.
SONABUS_API SonabusHandle Compander_Create(void);
SONABUS_API int32_t Compander_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Compander_Bypass(SonabusHandle h, int32_t flag);
SONABUS_API int32_t Compander_SetParam(SonabusHandle h, int32_t threshold, int32_t ratio);
SONABUS_API int32_t Compander_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Limiter_Create(void);
SONABUS_API int32_t Limiter_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Limiter_Bypass(SonabusHandle h, int32_t flag);
SONABUS_API int32_t Limiter_SetParam(SonabusHandle h, int32_t threshold);
SONABUS_API int32_t Limiter_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Volume_Create(void);
SONABUS_API int32_t Volume_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Volume_SetVol(SonabusHandle h, int32_t gain);
SONABUS_API int32_t Volume_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Panner_Create(void);
SONABUS_API int32_t Panner_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Panner_SetPan(SonabusHandle h, int32_t pan);
SONABUS_API int32_t Panner_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Mixer_Create(void);
SONABUS_API int32_t Mixer_AddItem(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Mixer_RemoveItem(SonabusHandle h, int32_t position);
SONABUS_API int32_t Mixer_Clear(SonabusHandle h);
SONABUS_API int32_t Mixer_SetParam(SonabusHandle h, int32_t position, int32_t volume,
                                   int32_t pan);
SONABUS_API int32_t Mixer_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Delay_Create(void);
SONABUS_API int32_t Delay_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Delay_Bypass(SonabusHandle h, int32_t flag);
SONABUS_API int32_t Delay_SetParam(SonabusHandle h, int32_t leftMs, int32_t rightMs,
                                   int32_t feedbackLeft, int32_t feedbackRight,
                                   int32_t tapLevelLeft, int32_t tapLevelRight,
                                   int32_t dryLevelLeft, int32_t dryLevelRight);
SONABUS_API int32_t Delay_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Flanger_Create(void);
SONABUS_API int32_t Flanger_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Flanger_Bypass(SonabusHandle h, int32_t flag);
SONABUS_API int32_t Flanger_SetParam(SonabusHandle h, int32_t baseDelay, int32_t sweepRate,
                                     int32_t sweepDepth, int32_t dryLevel, int32_t wetLevel,
                                     int32_t feedback);
SONABUS_API int32_t Flanger_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Hall_Create(void);
SONABUS_API int32_t Hall_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Hall_Bypass(SonabusHandle h, int32_t flag);
SONABUS_API int32_t Hall_SetParam(SonabusHandle h, int32_t level1, int32_t level2,
                                  int32_t roomSize);
// On a Resonator this export sets the bypass flag (it is Resonator_Bypass too).
SONABUS_API int32_t Hall_SetHiDamp(SonabusHandle h, int32_t damping);
SONABUS_API int32_t Hall_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Envelope_Create(void);
SONABUS_API int32_t Envelope_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Envelope_Bypass(SonabusHandle h, int32_t flag);
SONABUS_API int32_t Envelope_SetParam(SonabusHandle h, int32_t index, int32_t position,
                                      int32_t level);
SONABUS_API int32_t Envelope_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Resonator_Create(void);
SONABUS_API int32_t Resonator_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Resonator_Bypass(SonabusHandle h, int32_t flag);
SONABUS_API int32_t Resonator_SetParam(SonabusHandle h, int32_t centreHz, int32_t bandwidthHz);
SONABUS_API int32_t Resonator_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Tremolo_Create(void);
SONABUS_API int32_t Tremolo_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Tremolo_Bypass(SonabusHandle h, int32_t flag);
SONABUS_API int32_t Tremolo_SetParam(SonabusHandle h, int32_t waveformLeft,
                                     int32_t waveformRight, int32_t depthLeft,
                                     int32_t depthRight, int32_t rateLeft, int32_t rateRight);
SONABUS_API int32_t Tremolo_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Track_Create(void);
SONABUS_API int32_t Track_Init(SonabusHandle h);
SONABUS_API int32_t Track_ModifyEntry(SonabusHandle h, int32_t index, SonabusHandle source,
                                      uint32_t startFrame, uint32_t endFrame);
SONABUS_API int32_t Track_SetParam(SonabusHandle h, uint32_t loopStart, uint32_t endFrame,
                                   int32_t loop);
SONABUS_API int32_t Track_Clear(SonabusHandle h);
SONABUS_API int32_t Track_Destroy(SonabusHandle h);

SONABUS_API SonabusHandle Equalizer_Create(void);
SONABUS_API int32_t Equalizer_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Equalizer_Bypass(SonabusHandle h, int32_t flag);
SONABUS_API int32_t Equalizer_Add(SonabusHandle h, int32_t lowHz, int32_t highHz,
                                  int32_t gainPercent);
SONABUS_API int32_t Equalizer_Clear(SonabusHandle h);
SONABUS_API int32_t Equalizer_Destroy(SonabusHandle h);

// ---- MP3 information and decoding ----

// Properties of an MPEG audio stream's first frame, filled by MP3GetInfo.
typedef struct Mp3FrameInfo {
  int32_t mpegVersion;   // 1 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
  int32_t channelMode;   // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int32_t channels;      // 1 for single channel, else 2
  int32_t copyright;     // header copyright bit
  int32_t original;      // header original bit (never written by MP3GetInfo)
  int32_t crcProtected;  // 1 when frames carry a CRC
  int32_t emphasis;      // 0..3
  int32_t bitrateKbps;   // Layer III bit rate of the header's version; 0 for free format
} Mp3FrameInfo;

#ifdef __cplusplus
static_assert(sizeof(Mp3FrameInfo) == 32, "Mp3FrameInfo is 32 bytes");
static_assert(offsetof(Mp3FrameInfo, channelMode) == 4, "Mp3FrameInfo layout");
static_assert(offsetof(Mp3FrameInfo, original) == 16, "Mp3FrameInfo layout");
static_assert(offsetof(Mp3FrameInfo, bitrateKbps) == 28, "Mp3FrameInfo layout");
#endif

// 1 filled, 0 when no sync is found.
SONABUS_API int32_t MP3GetInfo(const char* fileName, Mp3FrameInfo* info);
// Sampling rate in Hz, 0 when no sync is found.
SONABUS_API int32_t MP3GetSampleFreq(const char* fileName);
// Frame count, 0 when no sync is found.
SONABUS_API int32_t MP3GetNumFrames(const char* fileName);
// Decodes a whole MP3 file into a 16-bit PCM WAV file; the callback gets frame numbers.
// 1 done, 0 failed or stopped.
SONABUS_API int32_t DecodeMP3(const char* mp3FileName, const char* wavFileName,
                              ProgressCallback callback);

// ---- Playback, preview and cross-fade ----

// The output engine (one per process) plays a chain through an audio output device.
// Device numbers count from 0; -1 is the system's default device.
// Called on the device's thread with 0 when a buffer could not be queued.
typedef void (*WaveOutErrorCallback)(int32_t code);

SONABUS_API int32_t WaveOut_GetNumDevices(void);
// 1 and the device's name (at most 31 characters and a NUL) in `name`, 0 when there is
// no such device.
SONABUS_API int32_t WaveOut_GetDeviceName(int32_t device, char* name);
SONABUS_API int32_t WaveOut_Connect(SonabusHandle source, int32_t device);
SONABUS_API int32_t WaveOut_Disconnect(void);
// 1 started; 0 when not connected or not stopped.
SONABUS_API int32_t WaveOut_Play(void);
SONABUS_API int32_t WaveOut_Stop(void);
SONABUS_API int32_t WaveOut_Pause(void);
SONABUS_API int32_t WaveOut_Resume(void);
// 0 stopped, 1 paused, 2 playing.
SONABUS_API int32_t WaveOut_GetState(void);
// Position played since the device was opened or last reset, in milliseconds (unit 1),
// frames (2) or bytes (4); 0 for any other unit.
SONABUS_API uint32_t WaveOut_GetPosition(int32_t unit);
// Peak of the buffer now sounding, 0..32767.
SONABUS_API int32_t WaveOut_GetLevelLeft(void);
SONABUS_API int32_t WaveOut_GetLevelRight(void);
SONABUS_API int32_t WaveOut_SetErrorCallback(WaveOutErrorCallback callback);

// Plays a WAV file of any format the format conversion can read, mixed at half volume
// over what is playing (or alone when the engine is stopped). Needs a connected engine.
SONABUS_API void PreviewStart(const char* fileName);
// 1 while the preview is sounding, else 0.
SONABUS_API int32_t PreviewGetState(void);
// Ends the preview; a chain that was playing goes on without a gap.
SONABUS_API void PreviewStop(void);

// Plays the `seconds`-second linear cross-fade between the end of `first` and the start
// of `second` (both CD format) on `device`; 1 playing.
SONABUS_API int32_t WaveXFade_Preview(const char* first, const char* second, int32_t seconds,
                                      int32_t device);
SONABUS_API int32_t WaveXFade_PreviewStop(void);
// Rewrites both CD-format files so that, played one after the other, they give a
// `seconds`-second linear cross-fade: `first` loses seconds / 2 at its end, `second` at
// its start. Both files are replaced only when both new versions are complete. 1 written.
SONABUS_API int32_t WaveXFade(const char* first, const char* second, int32_t seconds);

// ---- Recording and level meters ----

// The recorder (one per process) records CD-format audio into a WAV file, or only
// measures its level (mode nonzero). The mode goes back to 0 when a recording finishes.
SONABUS_API int32_t WaveIn_GetNumDevs(void);
SONABUS_API int32_t WaveIn_GetDeviceName(int32_t device, char* name);
SONABUS_API int32_t WaveIn_SetMode(int32_t mode);
// 1 ready; 0 failed, with the reason in WaveIn_GetErrorcode: 1 the WAV file could not be
// created, 2 no memory for the buffers, 3 the device could not be opened, 4 a buffer could
// not be prepared, 5 a buffer could not be queued.
SONABUS_API int32_t WaveIn_Init(int32_t device, const char* fileName);
SONABUS_API int32_t WaveIn_Start(void);
// Ends the recording: the file is complete with its sizes when this returns.
SONABUS_API int32_t WaveIn_Stop(void);
// 0 when no device is open; else ends the recording as WaveIn_Stop does and returns 1.
SONABUS_API int32_t WaveIn_Close(void);
// 0 idle, 1 recording.
SONABUS_API int32_t WaveIn_GetState(void);
// Mean absolute sample value of the last recorded buffer, 0..32768.
SONABUS_API int32_t WaveIn_GetLevelLeft(void);
SONABUS_API int32_t WaveIn_GetLevelRight(void);
// The reason of the last WaveIn_Init failure (codes above; 0 after a success), or why a
// recording stopped on its own, with the state back to 0 and the file complete with every
// whole frame that went in: 6 a write failed (a full disk or a file-size limit), 7 the file
// reached the largest size a WAV file can state (4 GB).
SONABUS_API int32_t WaveIn_GetErrorcode(void);

// The recording line's peak meter of mixer device `device`: 1 found. While it is open the
// line is measured whether or not this process records from it.
SONABUS_API int32_t Mixer_Open(int32_t device);
// Peak of the recording line since the last reading (0..32767); 0 when not open.
SONABUS_API int32_t Mixer_GetPeak(void);
// 0 after closing the meter; 5 (an invalid handle) when none was open.
SONABUS_API int32_t Mixer_Close(void);

// A pass-through object that measures the peaks of its source. The levels are those of
// the block read 30 reads earlier: the block the output engine is sounding when the
// meter is the last object of its chain.
SONABUS_API SonabusHandle Pegelmeter_Create(void);
SONABUS_API int32_t Pegelmeter_Connect(SonabusHandle h, SonabusHandle source);
SONABUS_API int32_t Pegelmeter_Destroy(SonabusHandle h);
SONABUS_API int32_t Pegelmeter_GetLevelL(SonabusHandle h);
SONABUS_API int32_t Pegelmeter_GetLevelR(SonabusHandle h);

// ---- CD-format conversion ----

// Converts a WAV file of any format the format conversion reads into a CD-format WAV
// file. `target` may name the source itself: the source is then replaced only once the
// converted file is complete. The callback gets the source bytes converted so far and
// may stop the conversion (the target is then left as it was). 1 converted, 0 failed.
SONABUS_API int32_t Convert2RedBook(const char* source, const char* target,
                                    ProgressCallback callback);

// Public interface of libfxrack.so: every exported function, with the records that cross
// the library boundary. Plain C, so any caller can bind the functions by name.
//
// Results are the codes of FxrackResult below; getters return their value, 0 for a null
// handle.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define FXRACK_EXTERN_C extern "C"
#else
#define FXRACK_EXTERN_C
#endif

// Marks an exported function: default visibility here; on Windows this would be
// dllexport with the standard calling convention.
#define FXRACK_API FXRACK_EXTERN_C __attribute__((visibility("default")))

// Every object (source, effect, filter, mixer, mixer input, sink) is handed out as its
// address; the caller owns it and frees it with a _Destroy function.
typedef void* FxrackHandle;

// The drawing surface of WaveFile_Draw: the waveform arrives as open polylines in pixel
// coordinates, each at most 10000 points, each starting where the previous one ended.
typedef struct FxrackPoint {
  int32_t x;
  int32_t y;
} FxrackPoint;
typedef struct FxrackCanvas {
  void* user;
  void (*polyline)(void* user, const FxrackPoint* points, int32_t count);
} FxrackCanvas;

// The results of the exported functions, by name (an enum adds no symbol).
typedef enum FxrackResult {
  FXRACK_OK = 0,
  FXRACK_NOTHING_TO_DO = 1,      // e.g. Play of an empty range or of a source with nothing loaded
  FXRACK_INVALID_ARGUMENT = 2,   // an argument names the wrong kind of object or is out of range
  FXRACK_OUT_OF_MEMORY = 3,
  FXRACK_THREAD_FAILED = 5,      // the feeding thread cannot be created
  FXRACK_NOT_PLAYING = 6,        // Stop of a source without a thread
  FXRACK_DEVICE_FAILED = 7,      // the sound card cannot be opened
  FXRACK_NULL_HANDLE = 8,        // the handle is null, or not of the function's kind

  // WaveFile_LoadFile.
  FXRACK_LOADED = 0,
  FXRACK_LOAD_CANNOT_OPEN = 1,   // missing, or not a regular file
  FXRACK_LOAD_NOT_USABLE_WAVE = 2,
  FXRACK_LOAD_NO_MEMORY = 3,

  // FileWriter_Init (FXRACK_INVALID_ARGUMENT for a format it cannot write).
  FXRACK_FILE_NOT_CREATED = 1
} FxrackResult;

// Type ids of Object_Create.
enum {
  FXRACK_MIXER = 1,
  FXRACK_PITCH = 2,
  FXRACK_RESONATOR = 3,
  FXRACK_SPEKTRUM = 4,
  FXRACK_TRACK = 5,
  FXRACK_VOLPAN = 6,
  FXRACK_WAVEFILE = 7,
  FXRACK_WAVEOUT = 8,
  FXRACK_TREMOLO = 9,
  FXRACK_DISTORTION = 10,
  FXRACK_QUICKPITCH = 11,
  FXRACK_FLANGER = 12,
  FXRACK_CHORUS = 13,
  FXRACK_SIGNALSPLITTER = 14,
  FXRACK_ANGELIZER = 15,
  FXRACK_FILEWRITER = 16,
  FXRACK_EQSET = 17,
  FXRACK_MASTERVOLUME = 18,
  FXRACK_TRIPLEMIXER = 19,
  FXRACK_ADSR = 20,
  FXRACK_DELAY = 21,
  FXRACK_HALL = 22,
  FXRACK_MULTITRACK = 23,
  FXRACK_SPATIAL = 24,
  FXRACK_LIMITER = 25,
  FXRACK_COMPANDER = 26,
  FXRACK_STEREODELAY = 27,
  FXRACK_PANNER = 28,
  FXRACK_AUTOWAH = 29,
  FXRACK_C32BANDEQ = 30,
  FXRACK_DECLICK = 33,
  FXRACK_DECRACKLE = 34,
  FXRACK_DENOISE = 35
};

// ---- Graph set-up, factory, connections and source controls ----------------------

// Raises the limit of simultaneously open files to 2048 (or the highest value below it
// that the system accepts; a higher limit is kept). Call once before creating objects.
FXRACK_API int32_t AudioInit(void);
// WAV files shorter than `frames` (44.1 kHz frames) are held in memory when loaded.
// Returns the new limit.
FXRACK_API int32_t SetCacheLimit(int32_t frames);
// A new object of the kind, or null for an id outside the table or when memory runs out.
FXRACK_API FxrackHandle Object_Create(int32_t typeId);
// Sets where `object` sends its output. 8 when either handle is null, 2 when `next`
// cannot take blocks (a source, or a mixer itself rather than one of its inputs) or
// when its output comes back to `object` (a loop, which every connect function refuses
// with 2: the mixers' and the splitter's outputs, a Track or Angelizer source that is
// the object itself or plays it).
FXRACK_API int32_t Plugin_Connect(FxrackHandle object, FxrackHandle next);
FXRACK_API int32_t Input_Connect(FxrackHandle object, FxrackHandle next);

// Sources (WaveFile, Track, MultiTrack, Angelizer).
FXRACK_API int32_t Input_Play(FxrackHandle source);
FXRACK_API int32_t Input_Pause(FxrackHandle source);
FXRACK_API int32_t Input_Stop(FxrackHandle source);
FXRACK_API int32_t Input_Resume(FxrackHandle source);
// 0 stopped or ended, 1 playing, 2 paused.
FXRACK_API int32_t Input_GetState(FxrackHandle source);
FXRACK_API int32_t Input_SetPos(FxrackHandle source, int32_t position);
// The sound card's play position (44.1 kHz frames) when the source's thread started.
FXRACK_API int32_t Input_GetStartPosition(FxrackHandle source);

// ---- Sound-card sink ------------------------------------------------------------

// Opens device `deviceId` (-1: the default device) for PCM of the given rate, channels
// (1, 2) and bits (8, 16) with `bufferCount` buffers (raised to 6, limited to 100) of
// `bufferBytes` bytes (rounded down to whole frames); returns once the first buffer has
// played. 0, 3 (no memory), 7 (the device cannot be opened), 2 (buffer below one frame).
FXRACK_API int32_t WaveOut_Init(FxrackHandle sink, int32_t deviceId, int32_t bufferBytes,
                                int32_t bufferCount, int32_t sampleRate, int32_t channels,
                                int32_t bits);
FXRACK_API int32_t WaveOut_Pause(FxrackHandle sink);
FXRACK_API int32_t WaveOut_Resume(FxrackHandle sink);
// Pauses the device, silences every buffer and restarts it.
FXRACK_API int32_t WaveOut_ClearBuffers(FxrackHandle sink);
// Frames played, in 44.1 kHz frames (device frames x 44100 / rate); 0 before WaveOut_Init.
FXRACK_API int32_t WaveOut_GetPosition(FxrackHandle sink);
FXRACK_API int32_t WaveOut_Destroy(FxrackHandle sink);
FXRACK_API int32_t WaveOut_GetNumDevices(void);
// Copies the device's name (at most 32 bytes with the terminating zero) to `name`;
// 1, or 0 when there is no such device.
FXRACK_API int32_t WaveOut_GetDeviceName(int32_t deviceId, char* name);

// ---- Sources and mixers ---------------------------------------------------------

// WAV file source (PCM, 8 or 16 bits, mono or stereo, 1000 Hz or more). The offline
// operations read their files through the same loader. Loading closes what was
// open: 0, 1 cannot open (missing, not a regular file), 2 not a usable RIFF WAVE file,
// 3 no memory. Files shorter than the cache limit are held in memory when allowed.
FXRACK_API int32_t WaveFile_LoadFile(FxrackHandle file, const char* path);
FXRACK_API int32_t WaveFile_CloseFile(FxrackHandle file);
// Plays 44.1 kHz frames start .. end (end 0: to the end of the data), looping when
// `loop` is nonzero.
FXRACK_API int32_t WaveFile_SetParam(FxrackHandle file, int32_t start, int32_t end,
                                     int32_t loop);
FXRACK_API int32_t WaveFile_SetBufferFlag(FxrackHandle file, uint8_t cacheAllowed);
// Length of the data in 44.1 kHz frames; 0 without a file.
FXRACK_API int32_t WaveFile_GetDataSize(FxrackHandle file);
// Draws the file's waveform, width x 4 points, on `canvas`: 0, a load error, 8 without
// a canvas.
FXRACK_API int32_t WaveFile_Draw(const char* path, const FxrackCanvas* canvas, int32_t width,
                                 int32_t height);
FXRACK_API int32_t WaveFile_Destroy(FxrackHandle file);

// Track: entries that place other sources on a time line (44.1 kHz frames). Entry
// `index` plays `source` over start .. end from the source's frame `offset` on; the
// track grows to hold the index (2 for a negative index). Gaps play as silence.
FXRACK_API int32_t Track_ModifyItem(FxrackHandle track, int32_t index, FxrackHandle source,
                                    int32_t start, int32_t end, int32_t offset);
// Plays from loopStart to loopEnd (loopEnd changes only when nonzero), looping when
// `loop` is nonzero. Play returns 1 while loopStart equals loopEnd.
FXRACK_API int32_t Track_SetParam(FxrackHandle track, int32_t loopStart, int32_t loopEnd,
                                  int32_t loop);
// The track holds entries 0 .. count - 1.
FXRACK_API int32_t Track_SetCount(FxrackHandle track, int32_t count);
// Priority of the track's feeding thread on the Windows scale (-2 .. 2, 15, -15); a raise
// the system refuses leaves the thread at normal priority.
FXRACK_API int32_t Track_SetPriority(FxrackHandle track, int32_t priority);
FXRACK_API int32_t Track_Clear(FxrackHandle track);
FXRACK_API int32_t Track_Destroy(FxrackHandle track);

// MultiTrack: one feeding thread reads up to 100 sources (tracks) in step and pushes each
// into its own destination.
FXRACK_API int32_t MultiTrack_ModifyItem(FxrackHandle multitrack, int32_t index,
                                         FxrackHandle source, FxrackHandle destination);
FXRACK_API int32_t MultiTrack_SetPriority(FxrackHandle multitrack, int32_t priority);
FXRACK_API int32_t MultiTrack_Clear(FxrackHandle multitrack);
FXRACK_API int32_t MultiTrack_Destroy(FxrackHandle multitrack);

// Angelizer: up to 16 items playing one source transposed by whole semitones, on a time
// line from loopStart to loopEnd (loopEnd changes only when nonzero).
FXRACK_API int32_t Angelizer_SetParam(FxrackHandle angelizer, FxrackHandle source,
                                      int32_t loopStart, int32_t loopEnd, int32_t loop);
FXRACK_API int32_t Angelizer_ModifyItem(FxrackHandle angelizer, int32_t index,
                                        int32_t semitones, int32_t start, int32_t end);
FXRACK_API int32_t Angelizer_Clear(FxrackHandle angelizer);
FXRACK_API int32_t Angelizer_Destroy(FxrackHandle angelizer);

// Mixer: up to 50 inputs summed block by block (each input waits until all others have
// delivered the same block). AddItem returns the next input (null when 50 exist);
// connect a flow's last object to it with Plugin_Connect. Inputs belong to the mixer.
FXRACK_API FxrackHandle Mixer_AddItem(FxrackHandle mixer);
// Sets the object that receives the sum (null disconnects).
FXRACK_API int32_t Mixer_Connect(FxrackHandle mixer, FxrackHandle next);
// Level (initially 0.5) and pan (-1 left .. +1 right, initially 0) of input `index`;
// 2 for an input that does not exist.
FXRACK_API int32_t Mixer_SetParam(FxrackHandle mixer, int32_t index, float level, float pan);
// Destroys every input, forgets the block size and the start position.
FXRACK_API int32_t Mixer_Clear(FxrackHandle mixer);
// The sound card's play position when the first block was summed.
FXRACK_API int32_t Mixer_GetStartPos(FxrackHandle mixer);
FXRACK_API int32_t Mixer_Destroy(FxrackHandle mixer);

// Three-bus mixer: up to 70 inputs, each with a send level per bus and a pan.
FXRACK_API FxrackHandle TripleMixer_AddItem(FxrackHandle mixer);
// Sets the output of bus 0..2 (null disconnects); 2 for another bus number.
FXRACK_API int32_t TripleMixer_Connect(FxrackHandle mixer, int32_t bus, FxrackHandle next);
FXRACK_API int32_t TripleMixer_SetParam(FxrackHandle mixer, int32_t index, float send0,
                                        float send1, float send2, float pan);
// Input `index`'s bus-0 peak `age` (0..49, 0 newest) blocks ago x 32768.
FXRACK_API int32_t TripleMixer_GetLevel(FxrackHandle mixer, int32_t index, int32_t age);
FXRACK_API int32_t TripleMixer_GetStartPos(FxrackHandle mixer);
// Clears the start position; the next block records it again.
FXRACK_API int32_t TripleMixer_ResetStartPos(FxrackHandle mixer);
FXRACK_API int32_t TripleMixer_Clear(FxrackHandle mixer);
FXRACK_API int32_t TripleMixer_Destroy(FxrackHandle mixer);

// Signal splitter: copies one flow to three outputs (all three must be connected). It
// has no destroy function of its own: any kind's _Destroy releases it.
FXRACK_API int32_t SignalSplitter_Connect(FxrackHandle splitter, FxrackHandle first,
                                          FxrackHandle second, FxrackHandle third);

// ---- Effects ----------------------------------------------------------------------
// Setters take effect at the next block and return 0 (8 for a null handle or an object of
// another kind).

// Pitch shift keeping the length; ratio percent / 100, delay 1536 frames.
FXRACK_API int32_t Pitch_SetParam(FxrackHandle pitch, int32_t percent);
FXRACK_API int32_t Pitch_Destroy(FxrackHandle pitch);

// Varispeed: percent clamped to 50 .. 200 (100 = unchanged); 200 plays twice as fast.
FXRACK_API int32_t QuickPitch_SetParam(FxrackHandle quickPitch, int32_t percent);
FXRACK_API int32_t QuickPitch_Destroy(FxrackHandle quickPitch);

// Volume (1) and pan (0; clamped to -1 .. 1: 1 silences the left, -1 the right).
FXRACK_API int32_t VolPan_SetParam(FxrackHandle volPan, float volume, float pan);
FXRACK_API int32_t VolPan_Destroy(FxrackHandle volPan);

// Stereo width (1): 0 mono (both channels (L + R) / 2), above 1 wider.
FXRACK_API int32_t Spatial_SetParam(FxrackHandle spatial, float width);
FXRACK_API int32_t Spatial_Destroy(FxrackHandle spatial);

// Gain (5) and mode (0): mode 1 squares every sample up to full scale, others amplify.
FXRACK_API int32_t Distortion_SetParam(FxrackHandle distortion, float gain, int32_t mode);
FXRACK_API int32_t Distortion_Destroy(FxrackHandle distortion);

// Left and right volume (1, 1). GetLevel: the channel's (0, 1) block peak `index` blocks
// ago (0 .. 49) x 32768; 0 outside those ranges.
FXRACK_API int32_t MasterVolume_SetVol(FxrackHandle masterVolume, float left, float right);
FXRACK_API int32_t MasterVolume_GetLevel(FxrackHandle masterVolume, int32_t channel,
                                         int32_t index);
FXRACK_API int32_t MasterVolume_Destroy(FxrackHandle masterVolume);

// Depth (0.5), rate in Hz (1), waveform (0 sine, 1 square, 2 triangle).
FXRACK_API int32_t Tremolo_SetParam(FxrackHandle tremolo, float depth, float rate,
                                    int32_t waveform);
FXRACK_API int32_t Tremolo_Destroy(FxrackHandle tremolo);

// Rate in Hz (1), waveform (0 sine, 1 square, 2 triangle).
FXRACK_API int32_t Panner_SetParam(FxrackHandle panner, float rate, int32_t waveform);
FXRACK_API int32_t Panner_Destroy(FxrackHandle panner);

// Peak (1.5), sustain (0.7), attack (0.05), decay (0.2) and release (0.25) as fractions of
// the period, period in frames (0 = off).
FXRACK_API int32_t ADSR_SetParam(FxrackHandle adsr, float peak, float sustain, float attack,
                                 float decay, float release, int32_t period);
FXRACK_API int32_t ADSR_Destroy(FxrackHandle adsr);

// Depth in ms (2; clamped to 0.1 .. 20), feedback (0.8), LFO rate in Hz (0.5), mix (0.7).
FXRACK_API int32_t Flanger_SetParam(FxrackHandle flanger, float depthMs, float feedback,
                                    float rate, float mix);
FXRACK_API int32_t Flanger_Destroy(FxrackHandle flanger);

// Depth in ms (20; clamped to 0.1 .. 80), LFO rate in Hz (0.5), mix (0.7).
FXRACK_API int32_t Chorus_SetParam(FxrackHandle chorus, float depthMs, float rate, float mix);
FXRACK_API int32_t Chorus_Destroy(FxrackHandle chorus);

// Delay in frames (22050; used within 0 .. 88200), mix (0.5), feedback (0.9).
FXRACK_API int32_t Delay_SetParam(FxrackHandle delay, int32_t delayFrames, float mix,
                                  float feedback);
FXRACK_API int32_t Delay_Destroy(FxrackHandle delay);

// Delay in frames, mix and feedback of the left, then of the right channel.
FXRACK_API int32_t StereoDelay_SetParam(FxrackHandle stereoDelay, int32_t leftFrames,
                                        float leftMix, float leftFeedback,
                                        int32_t rightFrames, float rightMix,
                                        float rightFeedback);
FXRACK_API int32_t StereoDelay_Destroy(FxrackHandle stereoDelay);

// Reverb time in ms, dry level, wet level. Blocks pass untouched until a nonzero reverb
// time is set; a new reverb time clears the reverberation.
FXRACK_API int32_t Hall_SetParam(FxrackHandle hall, int32_t reverbMs, float dry, float wet);
FXRACK_API int32_t Hall_Destroy(FxrackHandle hall);

// Compressor: threshold (0.7) and ratio (1.5); attack in ms (100) sets how far back the
// recent peaks are read.
FXRACK_API int32_t Compander_SetParam(FxrackHandle compander, float threshold, float ratio);
FXRACK_API int32_t Compander_SetAttack(FxrackHandle compander, int32_t attackMs);
FXRACK_API int32_t Compander_Destroy(FxrackHandle compander);

// Limiter: threshold (0.7), attack in ms (100).
FXRACK_API int32_t Limiter_SetParam(FxrackHandle limiter, float threshold);
FXRACK_API int32_t Limiter_SetAttack(FxrackHandle limiter, int32_t attackMs);
FXRACK_API int32_t Limiter_Destroy(FxrackHandle limiter);

// Three-band equaliser: low, mid and high frequencies in Hz (120, 4000, 12000) and widths
// (1.5 each; only the mid width is used); levels in dB (0 = the band adds nothing).
FXRACK_API int32_t EQSet_SetBands(FxrackHandle eqSet, float lowHz, float midHz, float highHz,
                                  float lowWidth, float midWidth, float highWidth);
FXRACK_API int32_t EQSet_SetLevels(FxrackHandle eqSet, float lowDb, float midDb, float highDb);
FXRACK_API int32_t EQSet_Destroy(FxrackHandle eqSet);

// Resonant low-pass: cutoff in Hz (3000), resonance (1), input gain (1).
FXRACK_API int32_t Resonator_SetParam(FxrackHandle resonator, float cutoffHz, float resonance,
                                      float inputGain);
FXRACK_API int32_t Resonator_Destroy(FxrackHandle resonator);

// Auto-wah: maximum frequency in Hz (3000) and Q (1). Its filter is shared by every
// AutoWah of the process: only one sounds right at a time.
FXRACK_API int32_t AutoWah_SetParam(FxrackHandle autoWah, float maxHz, float q);
FXRACK_API int32_t AutoWah_Destroy(FxrackHandle autoWah);

// Linear-phase 32-band equaliser (800 taps, 400 frames of delay): linear gains of the
// bands 16, 20, 25, 31, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 800,
// 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000 and
// 20000 Hz (1 each at creation).
FXRACK_API int32_t C32BandEQ_SetParam(
    FxrackHandle eq, float g16, float g20, float g25, float g31, float g40, float g50,
    float g63, float g80, float g100, float g125, float g160, float g200, float g250,
    float g315, float g400, float g500, float g630, float g800, float g1000, float g1250,
    float g1600, float g2000, float g2500, float g3150, float g4000, float g5000, float g6300,
    float g8000, float g10000, float g12500, float g16000, float g20000);
FXRACK_API int32_t C32BandEQ_Destroy(FxrackHandle eq);

// Copies the 64 band values (0 .. 1, logarithmic) of history row `row` (0 = the newest
// block .. 49) to `destination`; 2 for another row or a null destination.
FXRACK_API int32_t Spektrum_GetData(FxrackHandle spektrum, float* destination, int32_t row);
FXRACK_API int32_t Spektrum_Destroy(FxrackHandle spektrum);

// ---- Restoration filters ----------------------------------------------------------
// They work on half-overlapping windows and delay the flow by one hop (Declick 4096
// frames, Decrackle and Denoise 2048); until their pipeline is filled they ask for one
// hop more than the objects below want.

// Click remover: `threshold` on its detection signal (default 0.5); with `automatic`
// non-zero (default) the threshold follows the signal, the value given is a start.
FXRACK_API int32_t Declick_SetParam(FxrackHandle filter, float threshold, int32_t automatic);
FXRACK_API int32_t Declick_Destroy(FxrackHandle filter);
// Crackle remover: `strength` (default 5.0, moved by the filter while `automatic`),
// `mode` the noise type: 0 measured sample, 1 learnt from the signal's first four
// windows, 2 camp fire (default), 3 frying, 4 rain, 5 roll, 6 wind. A new mode empties
// the pipeline.
FXRACK_API int32_t Decrackle_SetParam(FxrackHandle filter, float strength, int32_t automatic,
                                      int32_t mode);
FXRACK_API int32_t Decrackle_Destroy(FxrackHandle filter);
// Noise reducer: `strength` as for Decrackle, `slope` 0 flat noise profile, non-zero one
// falling towards high frequencies (a change empties the pipeline).
FXRACK_API int32_t Denoise_SetParam(FxrackHandle filter, float strength, int32_t slope,
                                    int32_t automatic);
FXRACK_API int32_t Denoise_Destroy(FxrackHandle filter);

// ---- File writer, offline operations and recording --------------------------------

// Progress callbacks of the offline operations (may be null): a whole percentage, for the
// time stretch with its stage 1..4 before it. A non-zero result cancels.
typedef int32_t (*FxrackProgress)(int32_t percent);
typedef int32_t (*FxrackStageProgress)(int32_t stage, int32_t percent);

// File writer (a sink): starts a new WAV file of PCM at `sampleRate` with 1 or 2
// `channels` of 8 or 16 `bits`, to be filled up to `endPosition` 44.1 kHz frames. The
// file is written beside its target and takes its place complete when the writer is
// destroyed. 0; 1 when the file cannot be created; 2 for an unusable format.
FXRACK_API int32_t FileWriter_Init(FxrackHandle writer, const char* fileName, int32_t sampleRate,
                                   int32_t channels, int32_t bits, int32_t endPosition);
FXRACK_API int32_t FileWriter_SetEndPos(FxrackHandle writer, int32_t endPosition);
// 44.1 kHz frames written so far.
FXRACK_API int32_t FileWriter_GetPosition(FxrackHandle writer);
// Completes the file (chunk sizes), puts it in place and frees the writer.
FXRACK_API int32_t FileWriter_Destroy(FxrackHandle writer);

// Writes `source` played backwards into `destination` (44.1 kHz, 16-bit stereo). A
// cancel or a failure leaves the destination as it was. Returns 0.
FXRACK_API int32_t ReverseFile(const char* source, const char* destination,
                               FxrackProgress progress);
// Measures a file: the gain that brings its peak to 0.99 (0 when it is above, or after a
// cancel; infinite for a silent file), the silent frames at its start and the frame where
// its sound ends. Returns 0.
FXRACK_API int32_t ScanWave(const char* fileName, FxrackProgress progress, float* gain,
                            int32_t* leadingSilentFrames, int32_t* endOfSound);
// Writes `source` stretched to `percent` of its length into `destination` (44.1 kHz,
// 16-bit stereo). With `resample` the length changes by resampling and the pitch with
// it, unless `pitchCorrection` brings it back; without `resample` the length stays and
// `pitchCorrection` shifts the pitch by 100 / percent. Progress reports the stage
// (1 split, 2 left, 3 right, 4 join) and its percentage. The channels go through
// uniquely named temporary files in the temporary folder, removed on every path; a
// cancel or a failure leaves the destination as it was. Returns 0.
FXRACK_API int32_t TimeStretchOffline(const char* source, const char* destination,
                                      int32_t percent, int32_t resample, int32_t pitchCorrection,
                                      FxrackStageProgress progress);

// The recorder (one per process): records 44.1 kHz 16-bit stereo from an input device
// into a WAV file with the canonical 44-byte header, or only measures the level. Order:
// WaveIn_SetMode (0 record to a file, non-zero measure only; back to 0 after every
// recording), WaveIn_Init, WaveIn_Start, then WaveIn_Stop (the file is completed; the
// device stays open) and WaveIn_Close.
FXRACK_API int32_t WaveIn_GetNumDevs(void);
// Copies the device's name (at most 32 bytes with the terminating zero); 1, or 0.
FXRACK_API int32_t WaveIn_GetDeviceName(int32_t deviceId, char* name);
FXRACK_API int32_t WaveIn_SetMode(int32_t mode);
// 1 ready; 0 failed, with the reason in WaveIn_GetErrorcode: 1 the file cannot be
// created, 2 no memory, 3 the device cannot be opened, 5 a buffer cannot be queued.
FXRACK_API int32_t WaveIn_Init(int32_t deviceId, const char* fileName);
// 1 recording; 0 when the device refuses.
FXRACK_API int32_t WaveIn_Start(void);
FXRACK_API int32_t WaveIn_Stop(void);
// Releases the device; 0 when none was open.
FXRACK_API int32_t WaveIn_Close(void);
// 0 idle, 1 recording.
FXRACK_API int32_t WaveIn_GetState(void);
// Mean absolute sample value (0..32768) of the last buffer, per channel.
FXRACK_API int32_t WaveIn_GetLevelLeft(void);
FXRACK_API int32_t WaveIn_GetLevelRight(void);
// The reason of the last WaveIn_Init failure (codes above; 0 after a success), or why a
// recording stopped on its own, with the state back to 0 and the file complete with every
// whole frame that went in: 6 a write failed (a full disk or a file-size limit), 7 the file
// reached the largest size a WAV file can state (4 GB).
FXRACK_API int32_t WaveIn_GetErrorcode(void);

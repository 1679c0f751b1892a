// Sound devices: output streams, input streams and mixers.
//
// Two back ends: ALSA for real cards, and a virtual device for tests and headless runs,
// chosen by environment variables read when the layer is first used:
//   VELMORA_AUDIO=virtual       one output and one input device named "Virtual"
//   VELMORA_AUDIO_OUT=<file>    the virtual output appends what it plays to this WAV file
//   VELMORA_AUDIO_IN=<file>     the virtual input records this WAV file (1 kHz tone if unset)
//   VELMORA_AUDIO_SPEED=<f>     the virtual clock runs f times faster than real time
//   VELMORA_AUDIO=alsa          the cards (also the choice when none of these is set)
//   VELMORA_AUDIO=none          no devices (so does any other value)
// VELMORA_AUDIO_OUT, _IN or _SPEED alone also select the virtual device.
// Without a card and without these variables there are no devices and every open fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::audio {

// The device number that means "the system's default device".
inline constexpr int kDefaultDevice = -1;
// Device names are cut to this many characters.
inline constexpr size_t kMaxDeviceNameLength = 31;
inline constexpr uint32_t kMaxVolume = 65535;

enum class Result {
  Ok = 0,
  NoDevice,     // no such device, or no device at all
  BadFormat,    // the device cannot take this PCM format
  DeviceError,  // the back end failed
  NotOpen,
};

const char* ResultText(Result result);

struct PcmFormat {
  uint32_t sampleRate = 44100;
  uint16_t channels = 2;        // 1 or 2
  uint16_t bitsPerSample = 16;  // 8 (unsigned) or 16 (signed little-endian)

  uint32_t BytesPerFrame() const { return channels * bitsPerSample / 8u; }
};

// A caller-owned block of sound. The caller keeps it alive and untouched from Queue
// until the stream hands it back through its callback.
struct Buffer {
  uint8_t* data = nullptr;
  uint32_t bytes = 0;     // size of data
  uint32_t recorded = 0;  // input: bytes filled when handed back
  void* user = nullptr;   // for the caller
};

int OutputDeviceCount();
int InputDeviceCount();
// Product name of device `index` (or of the default device), at most 31 characters;
// empty for a device that does not exist.
std::string OutputDeviceName(int index);
std::string InputDeviceName(int index);

class OutputStream {
 public:
  // Called once for every queued buffer, in queue order, on the stream's own thread,
  // never re-entered; it may queue further buffers.
  using DoneCallback = std::function<void(Buffer*)>;

  // nullptr on failure, with the reason in *result when given.
  static std::unique_ptr<OutputStream> Open(int device, const PcmFormat& format,
                                            DoneCallback done, Result* result = nullptr);
  // Closing resets the stream (every queued buffer is handed back) and ends its thread.
  virtual ~OutputStream() = default;

  virtual const PcmFormat& Format() const = 0;
  virtual Result Queue(Buffer* buffer) = 0;
  // Pause holds the sound and the position; Restart continues. A stream plays as soon
  // as buffers are queued unless it was paused.
  virtual void Pause() = 0;
  virtual void Restart() = 0;
  virtual bool Paused() const = 0;
  // Drops the queue: every buffer not yet handed back is handed back as done before
  // Reset returns; the position starts again at 0. A paused stream stays paused.
  virtual void Reset() = 0;
  // Frames played since open or the last reset.
  virtual uint64_t PositionFrames() const = 0;
  // Per-channel output volume 0..65535 (applied to the sound by the stream). The volume
  // belongs to the device: every stream on it shares it, and it outlives the stream.
  virtual void SetVolume(uint32_t left, uint32_t right) = 0;
  virtual void GetVolume(uint32_t* left, uint32_t* right) const = 0;
};

class InputStream {
 public:
  // Called for every filled buffer (buffer->recorded bytes are valid), in queue order,
  // on the stream's own thread, never re-entered; it may queue further buffers.
  using FilledCallback = std::function<void(Buffer*)>;

  static std::unique_ptr<InputStream> Open(int device, const PcmFormat& format,
                                           FilledCallback filled, Result* result = nullptr);
  // Closing resets the stream and ends its thread.
  virtual ~InputStream() = default;

  virtual const PcmFormat& Format() const = 0;
  virtual Result Queue(Buffer* buffer) = 0;
  virtual Result Start() = 0;
  // Stops recording and hands back every queued buffer before returning; the one being
  // filled comes back with what it holds (possibly less than full), the others empty.
  virtual void Reset() = 0;
};

// A mixer device with its lines, the master volume and the recording peak meter.
class Mixer {
 public:
  struct Line {
    std::string name;
    uint32_t value = 0;  // 0..65535
  };

  static int DeviceCount();
  static std::string DeviceName(int index);
  // nullptr when the device does not exist or cannot be opened.
  static std::unique_ptr<Mixer> Open(int index);
  // The mixer of the card that output device `outputDevice` (or the default device)
  // plays on; nullptr when there is none.
  static std::unique_ptr<Mixer> OpenForOutput(int outputDevice);
  virtual ~Mixer() = default;

  virtual std::string Name() const = 0;
  // Line 0 is the master line.
  virtual std::vector<Line> Lines() const = 0;
  virtual uint32_t MasterVolume() const = 0;  // 0..65535
  virtual void SetMasterVolume(uint32_t volume) = 0;
  virtual uint32_t WaveVolume() const = 0;    // 0..65535
  virtual void SetWaveVolume(uint32_t volume) = 0;
  // Peak of the recording line since the last call, 0..32767 per channel. From the first
  // call on, the line is measured also while no input stream of this process records:
  // the mixer then records it quietly until an input stream opens or the mixer ends.
  virtual void RecordingPeak(uint32_t* left, uint32_t* right) = 0;
};

}  // namespace velmora::audio

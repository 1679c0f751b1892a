// The public entry points: each one asks the back end chosen for this process.
#include "velmora/audio.h"

#include "alsa_device.h"
#include "backend.h"
#include "line_monitor.h"
#include "streams.h"
#include "virtual_device.h"

namespace velmora::audio {
namespace {

using detail::BackendKind;
using detail::Direction;

// Device 0 and kDefaultDevice both name the single virtual device; any other number does not.
bool IsVirtualDevice(int device) { return device == 0 || device == kDefaultDevice; }

// The virtual back end reports one device, ALSA is asked for the direction's count, and None
// reports zero. CurrentConfig reads the environment only once, so every call sees the same kind
// until ReloadConfig runs.
int DeviceCount(Direction direction) {
  switch (detail::CurrentConfig().kind) {
    case BackendKind::Virtual:
      return 1;
    case BackendKind::Alsa:
      return detail::AlsaDeviceCount(direction);
    case BackendKind::None:
      break;
  }
  return 0;
}

// An index the back end does not know yields an empty string rather than an error. For the virtual
// back end, that is any index other than 0 or kDefaultDevice.
std::string DeviceName(Direction direction, int index) {
  switch (detail::CurrentConfig().kind) {
    case BackendKind::Virtual:
      return IsVirtualDevice(index) ? detail::kVirtualDeviceName : "";
    case BackendKind::Alsa:
      return detail::AlsaDeviceName(direction, index);
    case BackendKind::None:
      break;
  }
  return "";
}

// Sets the caller's optional result and returns an empty stream, so each rejection in the openers
// takes a single line.
template <typename Device>
std::unique_ptr<Device> Failed(Result* result, Result reason) {
  if (result) *result = reason;
  return nullptr;
}

// An input stream the caller opened: it holds the recording line from before its
// device opens until it has closed, so that the mixers' quiet measuring steps aside.
class CountedInputStream final : public InputStream {
 public:
  explicit CountedInputStream(std::unique_ptr<InputStream> stream) : stream_(std::move(stream)) {}
  // The wrapped stream is destroyed first, so its device has closed before the count drops.
  // InputStreamClosed may restart the quiet recording, and that recording must not open the device
  // while this stream still holds it.
  ~CountedInputStream() override {
    stream_.reset();
    detail::InputStreamClosed();
  }
  const PcmFormat& Format() const override { return stream_->Format(); }
  Result Queue(Buffer* buffer) override { return stream_->Queue(buffer); }
  Result Start() override { return stream_->Start(); }
  void Reset() override { stream_->Reset(); }

 private:
  std::unique_ptr<InputStream> stream_;
};

// Declared here so that InputStream::Open can call it. It is defined further down, in the same
// unnamed namespace.
std::unique_ptr<InputStream> OpenInputStream(int device, const PcmFormat& format,
                                             InputStream::FilledCallback filled,
                                             Result* result);

}  // namespace

// Values outside the listed enumerators fall through to the generic text.
const char* ResultText(Result result) {
  switch (result) {
    case Result::Ok:
      return "no error";
    case Result::NoDevice:
      return "no such sound device";
    case Result::BadFormat:
      return "the sound device cannot take this format";
    case Result::DeviceError:
      return "the sound device failed";
    case Result::NotOpen:
      return "the sound device is not open";
  }
  return "unknown sound device error";
}

int OutputDeviceCount() { return DeviceCount(Direction::Playback); }
int InputDeviceCount() { return DeviceCount(Direction::Capture); }
std::string OutputDeviceName(int index) { return DeviceName(Direction::Playback, index); }
std::string InputDeviceName(int index) { return DeviceName(Direction::Capture, index); }

std::unique_ptr<OutputStream> OutputStream::Open(int device, const PcmFormat& format,
                                                 DoneCallback done, Result* result) {
  // Starts as Ok. The rejections below overwrite it, and OpenAlsaPlayback receives the pointer so
  // it can report its own failure.
  if (result) *result = Result::Ok;
  const detail::Config config = detail::CurrentConfig();
  std::unique_ptr<detail::PlaybackDevice> playback;
  // The key selects the shared volume in DeviceVolume. All virtual streams share one volume, and
  // each ALSA PCM name has its own, so SetVolume on one stream changes every stream opened on that
  // device.
  std::string deviceKey = detail::kVirtualDeviceName;
  switch (config.kind) {
    case BackendKind::Virtual:
      // The device is checked before the format, so a wrong device reports NoDevice even when the
      // format is also unsupported.
      if (!IsVirtualDevice(device)) return Failed<OutputStream>(result, Result::NoDevice);
      if (!detail::FormatSupported(format)) return Failed<OutputStream>(result, Result::BadFormat);
      playback = detail::OpenVirtualPlayback(format, config.outPath, config.speed);
      break;
    case BackendKind::Alsa: {
      const std::string name = detail::AlsaPcmName(Direction::Playback, device);
      if (name.empty()) return Failed<OutputStream>(result, Result::NoDevice);
      deviceKey = name;
      if (!detail::FormatSupported(format)) return Failed<OutputStream>(result, Result::BadFormat);
      playback = detail::OpenAlsaPlayback(name, format, result);
      break;
    }
    case BackendKind::None:
      return Failed<OutputStream>(result, Result::NoDevice);
  }
  // A null device is reported with whatever result the opener left in *result.
  if (!playback) return nullptr;
  return detail::MakeOutputStream(std::move(playback), format, std::move(done), deviceKey);
}

std::unique_ptr<InputStream> InputStream::Open(int device, const PcmFormat& format,
                                               FilledCallback filled, Result* result) {
  // Counting starts before the device opens, so Update stops the quiet recording and releases the
  // capture device for this stream. If the open fails, the count is undone.
  detail::InputStreamOpening();
  std::unique_ptr<InputStream> stream = OpenInputStream(device, format, std::move(filled), result);
  if (!stream) {
    detail::InputStreamClosed();
    return nullptr;
  }
  // The wrapper lowers the count again when the caller destroys the stream.
  return std::make_unique<CountedInputStream>(std::move(stream));
}

namespace {

// Follows the same steps as OutputStream::Open, except that no volume key is kept and the virtual
// capture opener also receives the result pointer.
std::unique_ptr<InputStream> OpenInputStream(int device, const PcmFormat& format,
                                             InputStream::FilledCallback filled,
                                             Result* result) {
  if (result) *result = Result::Ok;
  const detail::Config config = detail::CurrentConfig();
  std::unique_ptr<detail::CaptureDevice> capture;
  switch (config.kind) {
    case BackendKind::Virtual:
      if (!IsVirtualDevice(device)) return Failed<InputStream>(result, Result::NoDevice);
      if (!detail::FormatSupported(format)) return Failed<InputStream>(result, Result::BadFormat);
      capture = detail::OpenVirtualCapture(format, config.inPath, config.speed, result);
      break;
    case BackendKind::Alsa: {
      const std::string name = detail::AlsaPcmName(Direction::Capture, device);
      if (name.empty()) return Failed<InputStream>(result, Result::NoDevice);
      if (!detail::FormatSupported(format)) return Failed<InputStream>(result, Result::BadFormat);
      capture = detail::OpenAlsaCapture(name, format, result);
      break;
    }
    case BackendKind::None:
      return Failed<InputStream>(result, Result::NoDevice);
  }
  if (!capture) return nullptr;
  return detail::MakeInputStream(std::move(capture), format, std::move(filled));
}

}  // namespace

// Mixers follow the same pattern as the streams: one virtual mixer, ALSA's count, or none.
int Mixer::DeviceCount() {
  switch (detail::CurrentConfig().kind) {
    case BackendKind::Virtual:
      return 1;
    case BackendKind::Alsa:
      return detail::AlsaMixerCount();
    case BackendKind::None:
      break;
  }
  return 0;
}

std::string Mixer::DeviceName(int index) {
  switch (detail::CurrentConfig().kind) {
    case BackendKind::Virtual:
      // Unlike the stream device names, only index 0 names the virtual mixer; kDefaultDevice does
      // not.
      return index == 0 ? detail::kVirtualDeviceName : "";
    case BackendKind::Alsa:
      return detail::AlsaMixerName(index);
    case BackendKind::None:
      break;
  }
  return "";
}

std::unique_ptr<Mixer> Mixer::Open(int index) {
  switch (detail::CurrentConfig().kind) {
    case BackendKind::Virtual:
      return index == 0 ? detail::OpenVirtualMixer() : nullptr;
    case BackendKind::Alsa:
      return detail::OpenAlsaMixer(index);
    case BackendKind::None:
      break;
  }
  return nullptr;
}

std::unique_ptr<Mixer> Mixer::OpenForOutput(int outputDevice) {
  switch (detail::CurrentConfig().kind) {
    case BackendKind::Virtual:
      // An output device number, by contrast, maps to the virtual mixer for both 0 and
      // kDefaultDevice.
      return IsVirtualDevice(outputDevice) ? detail::OpenVirtualMixer() : nullptr;
    case BackendKind::Alsa:
      return detail::OpenAlsaMixerForOutput(outputDevice);
    case BackendKind::None:
      break;
  }
  return nullptr;
}

}  // namespace velmora::audio

/*
 * Implements the ALSA back end: card and PCM enumeration through the control interface, PCM
 * streams, and card mixers. Device indices are positions in a list rebuilt by ListPcms on every
 * call, and mixer indices are positions in ListCards. Streams are opened non-blocking with a fixed
 * ring and period, then wrapped in AlsaPlayback or AlsaCapture. Their Write and Read wait at most
 * kWaitMs, recover from xruns, and report 0 for "nothing now" and -1 for "broken". AlsaMixer maps
 * simple-element volumes to 0..kMaxVolume. It leaves the recording peak to LineWatch and
 * TakeRecordedPeak, and starts the watch lazily from RecordingPeak.
 */
#include "alsa_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "line_monitor.h"
#include "streams.h"

namespace velmora::audio::detail {
namespace {

// Latency of the card's ring and the size of one hand-over; waits never last longer
// than kWaitMs, so that a reset or a close is never held up by a silent device.
constexpr unsigned kBufferMicroseconds = 100000;
// At 44100 Hz the requested 20 ms period is 882 frames and the 100 ms ring is 4410 frames. The
// *_near calls may round both to what the card supports.
constexpr unsigned kPeriodMicroseconds = 20000;
constexpr int kWaitMs = 40;
// The stream layer receives this value only through AlsaPlayback::PollInterval.
constexpr std::chrono::microseconds kDrainPoll{5000};

// ALSA reports its errors on stderr by default; a machine without a card would print
// them on every device query.
void QuietErrorHandler(const char*, int, const char*, int, const char*, ...) {}

// call_once installs the handler exactly once even when several threads enter the layer at the
// same time; every entry point calls this before its first ALSA call.
void InstallQuietErrors() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietErrorHandler); });
}

// ALSA returns negative errno values, so the sign is flipped before matching. For example, -ENODEV
// gives NoDevice, while a busy device (-EBUSY) falls to DeviceError.
Result OpenFailure(int error) {
  switch (-error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return Result::NoDevice;
    default:
      return Result::DeviceError;
  }
}

std::string Cut(std::string name) {
  if (name.size() > kMaxDeviceNameLength) name.resize(kMaxDeviceNameLength);
  return name;
}

struct PcmEntry {
  int card;
  int device;
  std::string name;
};

// Every PCM device of every card that has a stream in the given direction.
std::vector<PcmEntry> ListPcms(Direction direction) {
  InstallQuietErrors();
  std::vector<PcmEntry> list;
  const snd_pcm_stream_t stream =
      direction == Direction::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
  int card = -1;
  // snd_card_next starts from -1 and sets the card back to -1 after the last one; card numbers can
  // have gaps.
  while (snd_card_next(&card) == 0 && card >= 0) {
    snd_ctl_t* ctl = nullptr;
    const std::string ctlName = "hw:" + std::to_string(card);
    // A card whose control device cannot be opened is left out of the list entirely.
    if (snd_ctl_open(&ctl, ctlName.c_str(), 0) < 0) continue;
    char* cardName = nullptr;
    snd_card_get_name(card, &cardName);
    const std::string cardText = cardName ? cardName : ctlName;
    // snd_card_get_name allocates its result with malloc, so it is freed here; when it fails, the
    // "hw:N" text stands in.
    std::free(cardName);
    std::vector<PcmEntry> ofCard;
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_malloc(&info);
    int device = -1;
    while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
      snd_pcm_info_set_device(info, static_cast<unsigned>(device));
      snd_pcm_info_set_subdevice(info, 0);
      snd_pcm_info_set_stream(info, stream);
      // A device with no stream in this direction fails the query and is skipped, so playback and
      // capture lists can differ in length.
      if (snd_ctl_pcm_info(ctl, info) < 0) continue;
      ofCard.push_back({card, device, snd_pcm_info_get_name(info)});
    }
    snd_pcm_info_free(info);
    snd_ctl_close(ctl);
    // Names are set only after the card's device loop, because the rule depends on the device
    // count. For example, card "USB" with devices "A" and "B" gives "USB A" and "USB B".
    for (PcmEntry& entry : ofCard) {
      // A card with several devices names each one; otherwise the card's name is it.
      entry.name = ofCard.size() == 1 ? cardText : cardText + " " + entry.name;
      list.push_back(std::move(entry));
    }
  }
  return list;
}

// Sets up an opened PCM for the format; the period size on success, 0 otherwise.
snd_pcm_uframes_t Configure(snd_pcm_t* pcm, const PcmFormat& format) {
  snd_pcm_hw_params_t* hw = nullptr;
  // The parameter blocks live on the stack and vanish when Configure returns.
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = format.sampleRate;
  unsigned bufferTime = kBufferMicroseconds;
  unsigned periodTime = kPeriodMicroseconds;
  // Any width other than 8 is asked for as 16-bit signed little-endian.
  const snd_pcm_format_t sampleFormat =
      format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  // A rate the card only approximates is rejected with 0, rather than playing at the wrong speed.
  // Buffer and period times, by contrast, may be adjusted without complaint.
  if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw, sampleFormat) < 0 ||
      snd_pcm_hw_params_set_channels(pcm, hw, format.channels) < 0 ||
      snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 || rate != format.sampleRate ||
      snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferTime, nullptr) < 0 ||
      snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodTime, nullptr) < 0 ||
      snd_pcm_hw_params(pcm, hw) < 0) {
    return 0;
  }
  snd_pcm_uframes_t period = 0;
  // 0 is also the failure signal to the caller, so a zero period counts as failure.
  if (snd_pcm_hw_params_get_period_size(hw, &period, nullptr) < 0 || period == 0) return 0;
  snd_pcm_sw_params_t* sw = nullptr;
  // avail_min of one period makes snd_pcm_wait report ready only when a whole period can be moved.
  snd_pcm_sw_params_alloca(&sw);
  // Start with the first frame written, so that a sound shorter than the ring plays too.
  if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
      snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) < 0 ||
      snd_pcm_sw_params_set_avail_min(pcm, sw, period) < 0 || snd_pcm_sw_params(pcm, sw) < 0) {
    return 0;
  }
  return period;
}

// *result is written only on failure; *period is valid only when a handle is returned.
snd_pcm_t* OpenPcm(const std::string& name, snd_pcm_stream_t stream, const PcmFormat& format,
                   snd_pcm_uframes_t* period, Result* result) {
  InstallQuietErrors();
  snd_pcm_t* pcm = nullptr;
  // Non-blocking: a busy device fails at once instead of waiting, and every wait below
  // has a time limit.
  const int error = snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
  if (error < 0) {
    if (result) *result = OpenFailure(error);
    return nullptr;
  }
  *period = Configure(pcm, format);
  // The handle is closed here so a rejected format leaves nothing open. Every Configure failure is
  // reported as BadFormat.
  if (*period == 0) {
    snd_pcm_close(pcm);
    if (result) *result = Result::BadFormat;
    return nullptr;
  }
  return pcm;
}

// Brings a stream back after an underrun, an overrun or a suspend; false when it stays broken.
bool Recover(snd_pcm_t* pcm, long error) {
  // The last argument (1) asks snd_pcm_recover not to print; errors it does not handle come back
  // negative and give false.
  return snd_pcm_recover(pcm, static_cast<int>(error), 1) == 0;
}

// Owns the PCM handle from construction; the destructor discards unplayed frames and closes it.
class AlsaPlayback final : public PlaybackDevice {
 public:
  AlsaPlayback(snd_pcm_t* pcm, snd_pcm_uframes_t period)
      : pcm_(pcm), period_(static_cast<uint32_t>(period)) {}
  ~AlsaPlayback() override {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  // Returns the number of frames taken, which may be fewer than asked. It returns 0 on timeout, on
  // EAGAIN or after a successful recovery, and -1 when the stream cannot be recovered. The caller
  // must resend whatever was not taken.
  long Write(const uint8_t* data, uint32_t frames) override {
    const int ready = snd_pcm_wait(pcm_, kWaitMs);
    if (ready < 0) return Recover(pcm_, ready) ? 0 : -1;
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, frames);
    if (written == -EAGAIN) return 0;
    if (written < 0) return Recover(pcm_, written) ? 0 : -1;
    return written;
  }

  uint64_t Pending() override {
    // Only a running or paused stream has frames waiting; in any other state the delay is treated
    // as 0.
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING &&
        snd_pcm_state(pcm_) != SND_PCM_STATE_PAUSED) {
      return 0;  // stopped after the last frame, or never started
    }
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return 0;
    return static_cast<uint64_t>(delay);
  }

  void SetPaused(bool paused) override {
    // Only a running stream is paused. hardwarePaused_ records whether the card accepted the
    // pause, so a card without pause support is never asked to resume.
    if (paused && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
      hardwarePaused_ = snd_pcm_pause(pcm_, 1) == 0;
    } else if (!paused && hardwarePaused_) {
      snd_pcm_pause(pcm_, 0);
      hardwarePaused_ = false;
    }
  }

  void Drop() override {
    snd_pcm_drop(pcm_);
    // snd_pcm_drop leaves the PCM in the setup state, where writes fail; prepare makes it writable
    // again at once.
    snd_pcm_prepare(pcm_);
    hardwarePaused_ = false;
  }

  uint32_t PeriodFrames() const override { return period_; }
  std::chrono::microseconds PollInterval() const override { return kDrainPoll; }

 private:
  snd_pcm_t* const pcm_;
  const uint32_t period_;
  bool hardwarePaused_ = false;
};

class AlsaCapture final : public CaptureDevice {
 public:
  AlsaCapture(snd_pcm_t* pcm, snd_pcm_uframes_t period)
      : pcm_(pcm), period_(static_cast<uint32_t>(period)) {}
  ~AlsaCapture() override {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  // The drop comes first so that starting again after a Stop or an earlier Start always begins
  // from an empty ring.
  Result Start() override {
    snd_pcm_drop(pcm_);
    if (snd_pcm_prepare(pcm_) < 0 || snd_pcm_start(pcm_) < 0) return Result::DeviceError;
    return Result::Ok;
  }
  // After Stop the PCM stays dropped until the next Start prepares it.
  void Stop() override { snd_pcm_drop(pcm_); }

  // Follows the same 0 / -1 / frame-count contract as AlsaPlayback::Write.
  long Read(uint8_t* data, uint32_t frames) override {
    const int ready = snd_pcm_wait(pcm_, kWaitMs);
    if (ready < 0) return RecoverAndRestart(ready) ? 0 : -1;
    const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, data, frames);
    if (got == -EAGAIN) return 0;
    if (got < 0) return RecoverAndRestart(got) ? 0 : -1;
    return got;
  }

  uint32_t PeriodFrames() const override { return period_; }

 private:
  // After a recovery the capture PCM is prepared but not running, and reads would not resume, so
  // it is started unless it already runs.
  bool RecoverAndRestart(long error) {
    if (!Recover(pcm_, error)) return false;
    return snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING || snd_pcm_start(pcm_) == 0;
  }

  snd_pcm_t* const pcm_;
  const uint32_t period_;
};

// Values of a mixer element, scaled to 0..kMaxVolume.
uint32_t ToVolume(long value, long low, long high) {
  if (high <= low) return 0;
  value = std::clamp(value, low, high);
  return static_cast<uint32_t>((value - low) * int64_t{kMaxVolume} / (high - low));
}
long FromVolume(uint32_t volume, long low, long high) {
  return low + static_cast<long>(int64_t{std::min(volume, kMaxVolume)} * (high - low) / kMaxVolume);
}

class AlsaMixer final : public Mixer {
 public:
  // `capturePcm` names the card's recording device (empty when it has none).
  AlsaMixer(snd_mixer_t* mixer, std::string name, std::string capturePcm)
      : mixer_(mixer), name_(std::move(name)), capturePcm_(std::move(capturePcm)) {
    // Only active elements with a playback or a capture volume become lines; switches without a
    // volume are left out.
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_is_active(e)) continue;
      if (snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_capture_volume(e)) {
        elements_.push_back(e);
      }
    }
    // master_ and wave_ can be the same element. For example, a card whose only playback element
    // is "PCM" gets it for both.
    master_ = Find({"Master", "Speaker", "Headphone", "PCM"});
    wave_ = Find({"PCM", "Wave", "Master"});
    // The master line comes first.
    if (master_) {
      // stable_partition keeps the other lines in the mixer's own order.
      std::stable_partition(elements_.begin(), elements_.end(),
                            [&](snd_mixer_elem_t* e) { return e == master_; });
    }
  }
  ~AlsaMixer() override { snd_mixer_close(mixer_); }

  std::string Name() const override { return name_; }

  std::vector<Line> Lines() const override {
    // Events are handled first so that changes made by other programs are seen in the values read.
    snd_mixer_handle_events(mixer_);
    std::vector<Line> lines;
    for (snd_mixer_elem_t* e : elements_) lines.push_back({snd_mixer_selem_get_name(e), Volume(e)});
    return lines;
  }

  uint32_t MasterVolume() const override {
    snd_mixer_handle_events(mixer_);
    return master_ ? Volume(master_) : 0;
  }
  void SetMasterVolume(uint32_t volume) override { SetVolume(master_, volume); }
  uint32_t WaveVolume() const override {
    snd_mixer_handle_events(mixer_);
    return wave_ ? Volume(wave_) : 0;
  }
  void SetWaveVolume(uint32_t volume) override { SetVolume(wave_, volume); }

  // ALSA mixers have no peak meter; the input streams of this process measure instead,
  // and from the first reading on the card's recording device is measured quietly while
  // nothing records.
  void RecordingPeak(uint32_t* left, uint32_t* right) override {
    // The watch is created once, on the first call, and only for a card with a capture PCM. Its
    // factory opens that PCM in the default PcmFormat.
    if (!watch_ && !capturePcm_.empty()) {
      watch_ = std::make_unique<LineWatch>([pcm = capturePcm_] {
        return OpenAlsaCapture(pcm, PcmFormat{}, nullptr);
      });
    }
    // The peak is read whether or not a watch exists, so a card without a capture PCM still
    // answers.
    TakeRecordedPeak(left, right);
  }

 private:
  // Names are tried in order of preference across all elements, and only playback-volume elements
  // count. If no name matches, the first playback element is used; with none at all, the result is
  // nullptr.
  snd_mixer_elem_t* Find(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
      for (snd_mixer_elem_t* e : elements_) {
        if (snd_mixer_selem_has_playback_volume(e) && name == std::string(snd_mixer_selem_get_name(e))) {
          return e;
        }
      }
    }
    for (snd_mixer_elem_t* e : elements_) {
      if (snd_mixer_selem_has_playback_volume(e)) return e;
    }
    return nullptr;
  }

  // Only the front-left channel is read; the playback range is used when the element has one,
  // otherwise the capture range. Any failed read gives 0.
  static uint32_t Volume(snd_mixer_elem_t* e) {
    long low = 0, high = 0, value = 0;
    if (snd_mixer_selem_has_playback_volume(e)) {
      if (snd_mixer_selem_get_playback_volume_range(e, &low, &high) < 0 ||
          snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) {
        return 0;
      }
    } else if (snd_mixer_selem_get_capture_volume_range(e, &low, &high) < 0 ||
               snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) {
      return 0;
    }
    return ToVolume(value, low, high);
  }

  // Only playback volume is set, on all channels alike; a null element or one without a playback
  // range is left untouched.
  static void SetVolume(snd_mixer_elem_t* e, uint32_t volume) {
    long low = 0, high = 0;
    if (!e || snd_mixer_selem_get_playback_volume_range(e, &low, &high) < 0) return;
    snd_mixer_selem_set_playback_volume_all(e, FromVolume(volume, low, high));
  }

  snd_mixer_t* const mixer_;
  const std::string name_;
  const std::string capturePcm_;
  std::unique_ptr<LineWatch> watch_;
  std::vector<snd_mixer_elem_t*> elements_;
  snd_mixer_elem_t* master_ = nullptr;
  snd_mixer_elem_t* wave_ = nullptr;
};

// The result maps a mixer index to a card number; because of gaps, index i need not be card i.
std::vector<int> ListCards() {
  InstallQuietErrors();
  std::vector<int> cards;
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) cards.push_back(card);
  return cards;
}

}  // namespace

int AlsaDeviceCount(Direction direction) { return static_cast<int>(ListPcms(direction).size()); }

// plughw rather than hw lets ALSA's plug layer convert formats and rates the card lacks.
std::string AlsaPcmName(Direction direction, int index) {
  if (index == kDefaultDevice) return "default";
  const std::vector<PcmEntry> list = ListPcms(direction);
  if (index < 0 || index >= static_cast<int>(list.size())) return "";
  return "plughw:" + std::to_string(list[index].card) + "," + std::to_string(list[index].device);
}

std::string AlsaDeviceName(Direction direction, int index) {
  const std::vector<PcmEntry> list = ListPcms(direction);
  if (list.empty()) return "";
  // Only the name lookup maps the default to list entry 0; AlsaPcmName passes "default" to ALSA
  // instead.
  if (index == kDefaultDevice) index = 0;  // the default device is the first card's
  if (index < 0 || index >= static_cast<int>(list.size())) return "";
  return Cut(list[index].name);
}

std::unique_ptr<PlaybackDevice> OpenAlsaPlayback(const std::string& pcmName,
                                                 const PcmFormat& format, Result* result) {
  snd_pcm_uframes_t period = 0;
  snd_pcm_t* pcm = OpenPcm(pcmName, SND_PCM_STREAM_PLAYBACK, format, &period, result);
  if (!pcm) return nullptr;
  return std::make_unique<AlsaPlayback>(pcm, period);
}

std::unique_ptr<CaptureDevice> OpenAlsaCapture(const std::string& pcmName,
                                               const PcmFormat& format, Result* result) {
  snd_pcm_uframes_t period = 0;
  snd_pcm_t* pcm = OpenPcm(pcmName, SND_PCM_STREAM_CAPTURE, format, &period, result);
  if (!pcm) return nullptr;
  return std::make_unique<AlsaCapture>(pcm, period);
}

int AlsaMixerCount() { return static_cast<int>(ListCards().size()); }

std::string AlsaMixerName(int index) {
  const std::vector<int> cards = ListCards();
  if (index < 0 || index >= static_cast<int>(cards.size())) return "";
  char* name = nullptr;
  if (snd_card_get_name(cards[index], &name) < 0 || !name) return "";
  std::string text = name;
  std::free(name);
  return Cut(text);
}

std::unique_ptr<Mixer> OpenAlsaMixer(int index) {
  const std::vector<int> cards = ListCards();
  if (index < 0 || index >= static_cast<int>(cards.size())) return nullptr;
  snd_mixer_t* mixer = nullptr;
  // A mixer opened here but not loaded is closed on every failure path below.
  if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
  const std::string ctl = "hw:" + std::to_string(cards[index]);
  if (snd_mixer_attach(mixer, ctl.c_str()) < 0 ||
      snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return nullptr;
  }
  std::string capturePcm;
  // The card's first capture PCM is taken; with none, capturePcm stays empty and RecordingPeak
  // never starts a watch.
  for (const PcmEntry& pcm : ListPcms(Direction::Capture)) {
    if (pcm.card != cards[index]) continue;
    capturePcm = "plughw:" + std::to_string(pcm.card) + "," + std::to_string(pcm.device);
    break;
  }
  return std::make_unique<AlsaMixer>(mixer, AlsaMixerName(index), std::move(capturePcm));
}

std::unique_ptr<Mixer> OpenAlsaMixerForOutput(int device) {
  if (device == kDefaultDevice) return OpenAlsaMixer(0);
  const std::vector<PcmEntry> pcms = ListPcms(Direction::Playback);
  if (device < 0 || device >= static_cast<int>(pcms.size())) return nullptr;
  const std::vector<int> cards = ListCards();
  // The output device carries a card number, but mixers are indexed by position in ListCards. For
  // example, with cards 0 and 2, a device on card 2 opens mixer 1.
  const auto card = std::find(cards.begin(), cards.end(), pcms[device].card);
  if (card == cards.end()) return nullptr;
  return OpenAlsaMixer(static_cast<int>(card - cards.begin()));
}

}  // namespace velmora::audio::detail

#include "playback/preview.h"

#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "convert/wave_source.h"
#include "core/cd_format.h"
#include "velmora/codec.h"

namespace velmora::sonabus {

namespace codec = velmora::codec;

namespace {

constexpr int32_t kHalfVolume = 500;
// Any format chunk a decodable file can have.
constexpr uint32_t kMaxFormatBytes = 65535;

bool IsCdFormat(const codec::WaveFormat& f) {
  return f.formatTag == codec::kFormatPcm && f.channels == kChannels &&
         f.samplesPerSec == kSampleRate && f.bitsPerSample == kBitsPerSample;
}

// The whole sound of the file in CD format, converted in one go when it is not.
std::optional<std::vector<uint8_t>> DecodeWhole(const char* fileName) {
  WaveSource file;
  if (!fileName || !file.Open(fileName, kMaxFormatBytes)) return std::nullopt;
  codec::WaveFormat format;
  if (codec::WaveFormat::Parse(file.format().data(), file.format().size(), &format) !=
      codec::Result::Ok)
    return std::nullopt;
  try {
    std::vector<uint8_t> raw(file.dataSize());
    if (!file.ReadData(0, raw.data(), raw.size())) return std::nullopt;
    if (IsCdFormat(format)) {
      raw.resize(raw.size() - raw.size() % kBytesPerFrame);
      return raw;
    }
    const auto stream = codec::Stream::Open(
        format, codec::WaveFormat::Pcm(kSampleRate, kChannels, kBitsPerSample), nullptr,
        file.factFrames());
    if (!stream) return std::nullopt;
    std::vector<uint8_t> converted(stream->DestinationSize(raw.size()));
    size_t produced = 0;
    const uint32_t flags = codec::kConvertStart | codec::kConvertEnd | codec::kConvertBlockAlign;
    if (stream->Convert(raw.data(), raw.size(), flags, converted.data(), &produced) !=
        codec::Result::Ok)
      return std::nullopt;
    // The memory source counts in 32 bits.
    if (produced > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    converted.resize(produced);
    return converted;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

void Preview::Start(const char* fileName) {
  if (engine_.state() == OutputEngine::kPaused || !engine_.connected()) return;
  Stop();
  std::optional<std::vector<uint8_t>> sound = DecodeWhole(fileName);
  if (!sound) return;
  try {
    sound_ = std::make_unique<MemorySource>(std::move(*sound));
    mixer_ = std::make_unique<Mixer>();
  } catch (const std::bad_alloc&) {
    sound_.reset();
    mixer_.reset();
    return;
  }
  chainBefore_ = engine_.source();
  stateBefore_ = engine_.state();
  mixer_->AddItem(sound_.get());
  if (stateBefore_ == OutputEngine::kPlaying && chainBefore_) {
    mixer_->AddItem(chainBefore_);
    mixer_->SetItem(1, kHalfVolume, 0);
    mixer_->SetItem(2, kHalfVolume, 0);
  }
  // While playing, the mixer takes over at the next refill and Play changes nothing;
  // when stopped, Play starts the device with the preview alone.
  engine_.SetSource(mixer_.get());
  engine_.Play();
  active_ = true;
}

bool Preview::Sounding() {
  if (active_ && sound_ && uint64_t{sound_->position()} + 1 < sound_->size()) return true;
  active_ = false;
  return false;
}

void Preview::Stop() {
  if (!mixer_) return;
  // A chain connected since the preview started stays; otherwise the old one comes back.
  if (engine_.source() == mixer_.get()) {
    if (stateBefore_ == OutputEngine::kStopped) engine_.Stop();
    engine_.SetSource(chainBefore_);
  }
  mixer_.reset();
  sound_.reset();
  chainBefore_ = nullptr;
  stateBefore_ = OutputEngine::kStopped;
  active_ = false;
}

}  // namespace velmora::sonabus

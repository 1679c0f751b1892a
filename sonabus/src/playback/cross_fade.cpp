#include "playback/cross_fade.h"

#include <new>

#include "core/cd_format.h"
#include "core/sample_math.h"
#include "wav/wave_file.h"

namespace sonabus {

namespace {

// Bytes of `seconds` seconds, or 0 when that is not a usable length.
uint64_t FadeBytes(int32_t seconds) {
  return seconds > 0 ? uint64_t{static_cast<uint32_t>(seconds)} * kBytesPerSecond : 0;
}

// a fades out while b fades in, frame by frame: t = 2k / (seconds * 88200).
void MixLinear(std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t seconds) {
  const double span = double{static_cast<double>(seconds)} * 2.0 * kSampleRate;
  const size_t frames = a.size() / kBytesPerFrame;
  for (size_t k = 0; k < frames; ++k) {
    const double t = 2.0 * static_cast<double>(k) / span;
    for (size_t c = 0; c < kChannels; ++c) {
      uint8_t* out = a.data() + k * kBytesPerFrame + 2 * c;
      const int32_t faded = TruncToInt32(LoadSample(out) * (1.0 - t)) +
                            TruncToInt32(LoadSample(b.data() + k * kBytesPerFrame + 2 * c) * t);
      StoreSample(out, static_cast<int16_t>(static_cast<uint16_t>(faded)));
    }
  }
}

}  // namespace

std::optional<CrossFadeBlock> BuildCrossFade(const char* first, const char* second,
                                             int32_t seconds) {
  const uint64_t n = FadeBytes(seconds);
  if (n == 0 || !first || !second) return std::nullopt;
  WaveFile a;
  WaveFile b;
  if (!a.Load(first) || !b.Load(second)) return std::nullopt;
  // Each file must hold the whole fade.
  if (n > a.dataSize() || n > b.dataSize()) return std::nullopt;
  CrossFadeBlock block;
  block.firstDataOffset = a.dataOffset();
  block.firstDataSize = a.dataSize();
  block.secondDataOffset = b.dataOffset();
  block.secondDataSize = b.dataSize();
  std::vector<uint8_t> in;
  try {
    block.samples.assign(n, 0);
    in.assign(n, 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const auto fadeFrames = static_cast<uint32_t>(n / kBytesPerFrame);
  a.Seek(a.dataSize() / kBytesPerFrame - fadeFrames);
  if (a.Read(block.samples.data(), static_cast<uint32_t>(n)) != n) return std::nullopt;
  if (b.Read(in.data(), static_cast<uint32_t>(n)) != n) return std::nullopt;
  MixLinear(block.samples, in, seconds);
  return block;
}

bool CrossFadePreview::Start(const char* first, const char* second, int32_t seconds,
                             int32_t device) {
  std::optional<CrossFadeBlock> block = BuildCrossFade(first, second, seconds);
  if (!block) return false;
  Stop();
  try {
    sound_ = std::make_unique<MemorySource>(std::move(block->samples));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!engine_.Connect(sound_.get(), device)) {
    sound_.reset();
    return false;
  }
  engine_.Play();
  return true;
}

void CrossFadePreview::Stop() {
  if (!sound_) return;
  // Only the engine's connection to the cross-fade is ended; a chain connected since
  // stays.
  if (engine_.source() == sound_.get()) engine_.Disconnect();
  sound_.reset();
}

}  // namespace sonabus

#include "effects/envelope.h"

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

uint32_t Envelope::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = Pull(buffer, bytes);
  if (bypassed() || got < 2) return got;
  const double milli = 0.001f;
  for (uint32_t i = 0; i + kBytesPerFrame <= got; i += kBytesPerFrame) {
    const int32_t s = segment_;
    const double p0 = positions[s].get(), p1 = positions[s + 1].get();
    const double l0 = levels[s].get(), l1 = levels[s + 1].get();
    // A segment of no length jumps straight to its end level.
    const double level = p1 == p0 ? l1 : l0 + (counter_ - p0) / (p1 - p0) * (l1 - l0);
    const double gain = level * milli;
    StoreSample(buffer + i, TruncWrap16(LoadSample(buffer + i) * gain));
    StoreSample(buffer + i + 2, TruncWrap16(LoadSample(buffer + i + 2) * gain));
    if (p1 <= counter_ && segment_ < kLastSegment) ++segment_;
    counter_ += 2;
  }
  return got;
}

void Envelope::Rewind() {
  segment_ = 0;
  counter_ = 0;
  if (source_) source_->Rewind();
}

void Envelope::Seek(uint32_t frame) {
  counter_ = frame;
  // The segment that contains the counter: the one before the first breakpoint beyond it.
  for (int32_t s = 0; s <= kLastSegment; ++s) {
    if (positions[s].get() > counter_) {
      segment_ = s > 0 ? s - 1 : 0;
      break;
    }
  }
  if (source_) source_->Seek(frame);
}

}  // namespace velmora::sonabus

/*
 * Adds each band to both channel filters alike, then, unless bypassed, filters the left and right
 * samples of each interleaved 16-bit stereo block in place on every read.
 */
#include "effects/equalizer.h"

#include "core/cd_format.h"

namespace velmora::sonabus {

void Equalizer::Add(int32_t lowHz, int32_t highHz, int32_t gainPercent) {
  // Width and centre are worked out in 64 bits; a band from 100 to 300 Hz gives a width of 200 and
  // a centre of 200.
  const int64_t width = int64_t{highHz} - lowHz;
  const int64_t centre = lowHz + width / 2;
  for (BandFilter* f : {&left_, &right_})
    f->AddBand(gainPercent, static_cast<double>(width), static_cast<double>(centre), kHalfRate,
               kDirectPercent);
}

void Equalizer::Clear() {
  left_.ClearCoefficients();
  right_.ClearCoefficients();
}

uint32_t Equalizer::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = Pull(buffer, bytes);
  if (bypassed() || got < 2) return got;
  const uint32_t frames = got / kBytesPerFrame;
  left_.Process(buffer, frames, kBytesPerFrame);
  right_.Process(buffer + 2, frames, kBytesPerFrame);
  return got;
}

}  // namespace velmora::sonabus

// Conversions between PCM (8-bit unsigned or 16-bit signed, mono or stereo, any rate)
// and the internal format. Rates other than 44100 go through a rational interpolating
// resampler that works on one block at a time: with g = gcd(rate, 44100), output frame j
// sits at input position j * down / up, linearly interpolated between its neighbours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::fxrack {

struct PcmFormat {
  uint32_t rate = 44100;
  uint16_t channels = 2;  // 1 or 2
  uint16_t bits = 16;     // 8 or 16

  uint32_t BlockAlign() const { return channels * (bits / 8u); }
  bool Valid() const {
    return rate > 0 && (channels == 1 || channels == 2) && (bits == 8 || bits == 16);
  }
};

// Internal frames that `pcmFrames` frames at `rate` become (truncated).
size_t InternalFramesFor(size_t pcmFrames, uint32_t rate);
// PCM frames at `rate` that `internalFrames` internal frames become (truncated).
size_t PcmFramesFor(size_t internalFrames, uint32_t rate);

// Converts `frames` PCM frames into `out`, which holds InternalFramesFor(frames) internal
// frames; mono goes to both channels. `scratch` is working memory the caller may reuse
// between calls. Returns the internal frames written.
size_t PcmToInternal(const uint8_t* pcm, size_t frames, const PcmFormat& format, float* out,
                     std::vector<float>& scratch);

// Converts `frames` internal frames into PCM of `format` in `out`, which holds
// PcmFramesFor(frames) frames: resampled, clipped to -1.0 .. 0.99, scaled (16-bit x 32768,
// 8-bit x 128 + 128), mono as the mean of both channels. Returns the PCM frames written.
size_t InternalToPcm(const float* in, size_t frames, const PcmFormat& format, uint8_t* out,
                     std::vector<float>& scratch);

}  // namespace velmora::fxrack

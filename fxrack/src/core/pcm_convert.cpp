#include "core/pcm_convert.h"

#include <numeric>

#include "core/sample_format.h"
#include "dsp/primitives.h"

namespace velmora::fxrack {
namespace {

struct Ratio {
  uint64_t up;    // output steps per input frame
  uint64_t down;  // input steps per output frame
};

// Output frame j of a block sits at input position j * down / up.
Ratio RatioFor(uint32_t inRate, uint32_t outRate) {
  const uint32_t g = std::gcd(inRate, outRate);
  return {outRate / g, inRate / g};
}

// Resamples interleaved frames of `channels` floats. At the block's last input frame
// the value is taken as it is, since the next frame belongs to the next block.
void Resample(const float* in, size_t inFrames, size_t channels, const Ratio& ratio,
              float* out, size_t outFrames) {
  for (size_t j = 0; j < outFrames; ++j) {
    const uint64_t p = j * ratio.down;
    const size_t k = static_cast<size_t>(p / ratio.up);
    const float f = static_cast<float>(p % ratio.up) / static_cast<float>(ratio.up);
    const float* a = in + k * channels;
    for (size_t c = 0; c < channels; ++c) {
      out[j * channels + c] = k + 1 >= inFrames ? a[c] : a[c] + (a[channels + c] - a[c]) * f;
    }
  }
}

}  // namespace

size_t InternalFramesFor(size_t pcmFrames, uint32_t rate) {
  return static_cast<size_t>(ToInternalFrames(static_cast<int64_t>(pcmFrames), rate));
}

size_t PcmFramesFor(size_t internalFrames, uint32_t rate) {
  return static_cast<size_t>(FromInternalFrames(static_cast<int64_t>(internalFrames), rate));
}

size_t PcmToInternal(const uint8_t* pcm, size_t frames, const PcmFormat& format, float* out,
                     std::vector<float>& scratch) {
  if (!format.Valid() || frames == 0) return 0;
  const size_t values = frames * format.channels;
  scratch.resize(values);
  dsp::IntToFloat(pcm, scratch.data(), values, format.bits);
  if (format.bits == 8) {
    dsp::SubtractConstant(128.0f, scratch.data(), values);
    dsp::MultiplyConstant(1.0f / 128.0f, scratch.data(), values);
  } else {
    dsp::MultiplyConstant(1.0f / 32768.0f, scratch.data(), values);
  }
  const size_t outFrames = InternalFramesFor(frames, format.rate);
  if (format.channels == 2) {
    if (format.rate == kInternalRate) {
      dsp::Copy(scratch.data(), out, values);
    } else {
      Resample(scratch.data(), frames, 2, RatioFor(format.rate, kInternalRate), out, outFrames);
    }
    return outFrames;
  }
  // Mono: resample the one channel into the second half of `out`, then spread it to both
  // channels front to back (each write lands at or before the value it reads next).
  float* mono = out + outFrames;
  if (format.rate == kInternalRate) {
    dsp::Copy(scratch.data(), mono, frames);
  } else {
    Resample(scratch.data(), frames, 1, RatioFor(format.rate, kInternalRate), mono, outFrames);
  }
  for (size_t j = 0; j < outFrames; ++j) {
    const float v = mono[j];
    out[2 * j] = v;
    out[2 * j + 1] = v;
  }
  return outFrames;
}

size_t InternalToPcm(const float* in, size_t frames, const PcmFormat& format, uint8_t* out,
                     std::vector<float>& scratch) {
  if (!format.Valid() || frames == 0) return 0;
  const size_t outFrames = PcmFramesFor(frames, format.rate);
  scratch.resize(outFrames * 2);
  if (format.rate == kInternalRate) {
    dsp::Copy(in, scratch.data(), outFrames * 2);
  } else {
    Resample(in, frames, 2, RatioFor(kInternalRate, format.rate), scratch.data(), outFrames);
  }
  dsp::Clip(scratch.data(), outFrames * 2);
  size_t values = outFrames * 2;
  if (format.channels == 1) {
    for (size_t j = 0; j < outFrames; ++j)
      scratch[j] = (scratch[2 * j] + scratch[2 * j + 1]) * 0.5f;
    values = outFrames;
  }
  if (format.bits == 8) {
    dsp::MultiplyConstant(128.0f, scratch.data(), values);
    dsp::AddConstant(128.0f, scratch.data(), values);
  } else {
    dsp::MultiplyConstant(32768.0f, scratch.data(), values);
  }
  dsp::FloatToInt(scratch.data(), out, values, format.bits);
  return outFrames;
}

}  // namespace velmora::fxrack

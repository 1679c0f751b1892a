// The polyphase synthesis filter bank: 32 subband samples in, 32 PCM samples out per
// time slot, through a 32-point cosine transform and the 512-tap window.
#pragma once

#include <cstdint>

#include "mp3/kernels.h"

namespace velmora::sonabus::mp3 {

constexpr int kSubbands = 32;
constexpr int kTimeSlots = 18;

class SynthesisFilter {
 public:
  void Reset(const Kernels& kernels);
  // Runs the 18 time slots of one granule (slots[subband][slot]); writes 576 samples to
  // out, rounded and clipped to 16 bits.
  void Run(const float (*slots)[kSlotStride], int16_t* out);

 private:
  const Kernels* kernels_ = &KernelsFor(SimdLevel::kScalar);
  alignas(32) float v_[16][64] = {};  // the 16 most recent V vectors, a ring
  int newest_ = 0;
};

}  // namespace velmora::sonabus::mp3

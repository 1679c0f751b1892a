// Polyphase synthesis, portable form: each time slot's 32 subband samples go through a
// fast 32-point DCT-II (even/odd split, five levels of butterflies) into a new 64-value
// V vector; the output is the 512-tap window over the 16 most recent V vectors. The
// vector forms (kernels_x86.inc) run the same butterflies on several time slots at once.
#include "mp3/synthesis.h"

#include <cstring>

namespace velmora::sonabus::mp3 {
namespace {

// DCT-II of size N: the even outputs are the DCT of x[n] + x[N-1-n], the odd ones sums of
// neighbouring outputs of the DCT of (x[n] - x[N-1-n]) / (2 cos((2n+1) pi / 2N)).
template <int N>
[[gnu::always_inline]] inline void Dct(const SynthesisTables& t, const float* x, float* out) {
  if constexpr (N == 1) {
    out[0] = x[0];
  } else {
    constexpr int H = N / 2;
    float sum[H];
    float diff[H];
    const float* scale = t.OddScale(N);
    for (int n = 0; n < H; ++n) {
      sum[n] = x[n] + x[N - 1 - n];
      diff[n] = (x[n] - x[N - 1 - n]) * scale[n];
    }
    float even[H];
    float odd[H];
    Dct<H>(t, sum, even);
    Dct<H>(t, diff, odd);
    for (int r = 0; r < H; ++r) out[2 * r] = even[r];
    for (int r = 0; r < H - 1; ++r) out[2 * r + 1] = odd[r] + odd[r + 1];
    out[N - 1] = odd[H - 1];
  }
}

// Adding and removing 1.5 * 2^23 rounds a float to the nearest integer (ties to even) in
// plain float arithmetic.
constexpr float kRoundingBias = 12582912.0f;

// Rounds and clips 32 samples to 16 bits.
inline void ToPcm(const float* in, int16_t* out) {
  for (int j = 0; j < 32; ++j) {
    float v = in[j];
    // In the operand order of the SIMD min/max instructions (NaN becomes -32768).
    v = v > -32768.0f ? v : -32768.0f;
    v = v < 32767.0f ? v : 32767.0f;
    out[j] = static_cast<int16_t>(static_cast<int32_t>((v + kRoundingBias) - kRoundingBias));
  }
}

}  // namespace

namespace scalar {

void Synthesize(const float (*slots)[kSlotStride], float (*vRing)[64], int* newest,
                int16_t* out) {
  const SynthesisTables& t = GetSynthesisTables();
  for (int slot = 0; slot < kTimeSlots; ++slot) {
    float in[32];
    for (int sb = 0; sb < 32; ++sb) in[sb] = slots[sb][slot];
    float x[32];
    Dct<32>(t, in, x);
    *newest = (*newest + 15) & 15;
    float* v = vRing[*newest];
    // V[j] = cos((16 + j)(2k + 1) pi / 64) applied to the input, expressed with the DCT.
    for (int j = 0; j < 16; ++j) v[j] = x[16 + j];
    v[16] = 0.0f;
    for (int j = 17; j < 48; ++j) v[j] = -x[48 - j];
    v[48] = -x[0];
    for (int j = 49; j < 64; ++j) v[j] = -x[j - 48];

    float acc[32] = {};
    for (int m = 0; m < 8; ++m) {
      const float* even = vRing[(*newest + 2 * m) & 15];
      const float* odd = vRing[(*newest + 2 * m + 1) & 15] + 32;
      const float* w0 = t.window[2 * m];
      const float* w1 = t.window[2 * m + 1];
      for (int j = 0; j < 32; ++j) acc[j] += even[j] * w0[j] + odd[j] * w1[j];
    }
    ToPcm(acc, out + slot * 32);
  }
}

}  // namespace scalar

void SynthesisFilter::Reset(const Kernels& kernels) {
  kernels_ = &kernels;
  std::memset(v_, 0, sizeof(v_));
  newest_ = 0;
}

void SynthesisFilter::Run(const float (*slots)[kSlotStride], int16_t* out) {
  kernels_->synthesize(slots, v_, &newest_, out);
}

}  // namespace velmora::sonabus::mp3

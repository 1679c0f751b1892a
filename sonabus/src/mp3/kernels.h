// The numerical kernels of the Layer III stages, in one table per instruction set: the
// portable scalar forms (in the stage files) and, on x86-64, SSE2 and AVX2+FMA forms
// (kernels_x86.inc). A decoder picks its table once, when it is reset.
#pragma once

#include <cstdint>

#include "dsp/simd_level.h"

namespace velmora::sonabus::mp3 {

// Time slots of one subband as the hybrid filter bank leaves them for the synthesis:
// 18 used, padded so that every subband's row starts on a 32-byte boundary and whole
// vectors of slots can be read.
constexpr int kSlotStride = 24;
// A long-block IMDCT table row: 18 outputs padded to whole vectors.
constexpr int kLongRow = 24;

struct Kernels {
  SimdLevel level;
  // Polyphase synthesis of 18 time slots (slots[subband][slot]) through the ring of the
  // 16 latest V vectors (newest first at *newest, moving down); 576 samples rounded
  // and clipped to 16 bits.
  void (*synthesize)(const float (*slots)[kSlotStride], float (*v)[64], int* newest,
                     int16_t* out);
  // 36-point IMDCT of one subband's 18 lines, windowed (block type 0, 1 or 3) and
  // overlapped; 18 outputs.
  void (*longBlock)(const float* x, int blockType, float* overlap, float* out);
  // Three 12-point IMDCTs of one subband, windowed and overlapped; 18 outputs.
  void (*shortBlock)(const float* x, float* overlap, float* out);
  // The alias butterflies across the first `boundaries` subband boundaries.
  void (*reduceAliasing)(float* xr, int boundaries);
  // xr[i] = sign(q[i]) |q[i]|^(4/3) gain for i in [0, count); |q[i]| <= 8206.
  void (*scaleLines)(const int32_t* q, float* xr, int count, float gain);
  // Mid/side to left/right over `count` lines.
  void (*midSide)(float* left, float* right, int count);
};

const Kernels& KernelsFor(SimdLevel level);

namespace scalar {
void Synthesize(const float (*slots)[kSlotStride], float (*v)[64], int* newest, int16_t* out);
void LongBlock(const float* x, int blockType, float* overlap, float* out);
void ShortBlock(const float* x, float* overlap, float* out);
void ReduceAliasing(float* xr, int boundaries);
void ScaleLines(const int32_t* q, float* xr, int count, float gain);
void MidSide(float* left, float* right, int count);
}  // namespace scalar

#if defined(__x86_64__) && !defined(SONABUS_SCALAR_ONLY)
#define SONABUS_HAVE_X86_KERNELS 1
namespace sse2 {
extern const Kernels kKernels;
}
namespace avx2 {
extern const Kernels kKernels;
}
#endif

// Tables the scalar and vector forms share, built once.
struct SynthesisTables {
  // The window scaled to 16-bit full scale, arranged per output j as 16 taps: tap 2m
  // (V vector 2m, element j) and tap 2m+1 (V vector 2m+1, element 32+j).
  alignas(32) float window[16][32];
  // 1 / (2 cos((2n+1) pi / 2N)) for the odd halves of the DCT levels N = 32, 16, 8, 4, 2,
  // one after the other (16 + 8 + 4 + 2 + 1 values).
  float oddScale[31];
  SynthesisTables();
  // The scales of level n.
  const float* OddScale(int n) const { return oddScale + (32 - n); }
};
const SynthesisTables& GetSynthesisTables();

struct HybridTables {
  // Alias reduction butterflies.
  float cs[8];
  float ca[8];
  // Long IMDCT: the 18 distinct outputs (n = 0..8 and 18..26) of the 36-point IMDCT, as
  // rows by input k.
  alignas(32) float longCos[18][kLongRow];
  // Windows of block types 0, 1 and 3 (2 uses the short window).
  alignas(32) float longWindow[4][36];
  // The long IMDCT with unfolding and window folded in, per block type: row k gives the
  // 18 outputs (columns 0..17) and the 18 overlap values (columns 24..41); the other
  // columns are 0.
  alignas(32) float longMatrix[4][18][2 * kLongRow];
  // Short IMDCT with its window folded in: rows by input k, 12 outputs.
  alignas(32) float shortCos[6][12];
  HybridTables();
};
const HybridTables& GetHybridTables();

// |q|^(4/3) for every value a stream can hold (15 + 13 linbits).
constexpr int kMaxQuantized = 15 + 8191;
struct PowerTable {
  alignas(32) float power43[kMaxQuantized + 1];
  PowerTable();
};
const PowerTable& GetPowerTable();

}  // namespace velmora::sonabus::mp3

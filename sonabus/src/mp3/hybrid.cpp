// The hybrid filter bank's back half: reordering of short blocks, alias reduction, the
// IMDCT of long (36-point) and short (12-point) blocks with their windows, overlap-add
// and frequency inversion. The portable forms of the transforms are small fixed matrix
// products over contiguous arrays; the vector forms live in kernels_x86.inc.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "mp3/layer3_stages.h"

namespace velmora::sonabus::mp3 {
namespace {
constexpr int kLines = 18;
}  // namespace

namespace scalar {

// 36-point IMDCT of one subband with window and overlap-add; writes 18 outputs.
void LongBlock(const float* x, int blockType, float* overlap, float* out) {
  const HybridTables& t = GetHybridTables();
  alignas(32) float u[kLines] = {};
  for (int k = 0; k < kLines; ++k) {
    const float xk = x[k];
    const float* row = t.longCos[k];
    for (int i = 0; i < kLines; ++i) u[i] += xk * row[i];
  }
  alignas(32) float y[36];
  for (int m = 0; m < 9; ++m) {
    y[m] = u[m];
    y[9 + m] = -u[8 - m];
    y[18 + m] = u[9 + m];
    y[27 + m] = u[17 - m];
  }
  const float* w = t.longWindow[blockType];
  for (int i = 0; i < kLines; ++i) {
    out[i] = y[i] * w[i] + overlap[i];
    overlap[i] = y[18 + i] * w[18 + i];
  }
}

// Three 12-point IMDCTs (windows in x[0..5], x[6..11], x[12..17]) overlapped at 6, 12, 18.
void ShortBlock(const float* x, float* overlap, float* out) {
  const HybridTables& t = GetHybridTables();
  alignas(32) float z[36] = {};
  for (int w = 0; w < 3; ++w) {
    alignas(32) float y[12] = {};
    for (int k = 0; k < 6; ++k) {
      const float xk = x[6 * w + k];
      const float* row = t.shortCos[k];
      for (int i = 0; i < 12; ++i) y[i] += xk * row[i];
    }
    float* dst = z + 6 + 6 * w;
    for (int i = 0; i < 12; ++i) dst[i] += y[i];
  }
  for (int i = 0; i < kLines; ++i) {
    out[i] = z[i] + overlap[i];
    overlap[i] = z[18 + i];
  }
}

void ReduceAliasing(float* xr, int boundaries) {
  const HybridTables& t = GetHybridTables();
  for (int sb = 0; sb < boundaries; ++sb) {
    float* lower = xr + sb * kLines + kLines - 1;
    float* upper = xr + (sb + 1) * kLines;
    for (int i = 0; i < 8; ++i) {
      const float a = lower[-i];
      const float b = upper[i];
      lower[-i] = a * t.cs[i] - b * t.ca[i];
      upper[i] = b * t.cs[i] + a * t.ca[i];
    }
  }
}

}  // namespace scalar

void ReorderShortBlocks(const GranuleInfo& g, const ScaleFactorBands& bands, float* xr) {
  if (!g.ShortBlocks()) return;
  const int firstShort = g.mixedBlock ? 3 : 0;
  const int base = bands.shortStart[firstShort] * 3;
  alignas(32) float tmp[kSpectrumLines];
  // Line j of window w in band b sits at frequency f = start + j of that window; it goes
  // to subband f / 6, window w, coefficient f % 6.
  for (int b = firstShort; b < 13; ++b) {
    const int start = bands.shortStart[b];
    const int width = bands.shortStart[b + 1] - start;
    for (int w = 0; w < 3; ++w) {
      const float* src = xr + start * 3 + w * width;
      for (int j = 0; j < width; ++j) {
        const int f = start + j;
        tmp[(f / 6) * 18 + w * 6 + f % 6] = src[j];
      }
    }
  }
  std::memcpy(xr + base, tmp + base, sizeof(float) * (kSpectrumLines - base));
}

void ReduceAliasing(const Kernels& kernels, const GranuleInfo& g, const ScaleFactorBands& bands,
                    int mixedLongBands, int subbandLimit, float* xr) {
  int boundaries = subbandLimit - 1;
  if (g.ShortBlocks()) {
    if (!g.mixedBlock) return;
    boundaries = std::min(boundaries, bands.longStart[mixedLongBands] / kLines - 1);
  }
  if (boundaries > 0) kernels.reduceAliasing(xr, boundaries);
}

void HybridFilterBank::Reset(const Kernels& kernels) {
  kernels_ = &kernels;
  std::memset(overlap_, 0, sizeof(overlap_));
}

void HybridFilterBank::Run(const GranuleInfo& g, const ScaleFactorBands& bands,
                           int mixedLongBands, int subbandLimit, const float* xr,
                           float (*slots)[kSlotStride]) {
  const bool shortBlocks = g.ShortBlocks();
  const int longSubbands =
      shortBlocks ? (g.mixedBlock ? bands.longStart[mixedLongBands] / kLines : 0) : 32;
  for (int sb = 0; sb < 32; ++sb) {
    float* out = slots[sb];
    if (sb >= subbandLimit) {
      std::memcpy(out, overlap_[sb], sizeof(overlap_[sb]));
      std::memset(overlap_[sb], 0, sizeof(overlap_[sb]));
    } else if (sb < longSubbands) {
      // The two lowest subbands of a block with the mixed flag take the normal window,
      // whatever the block type.
      const bool normal = shortBlocks || (g.mixedBlock && sb < 2);
      kernels_->longBlock(xr + sb * kLines, normal ? 0 : g.blockType, overlap_[sb], out);
    } else {
      kernels_->shortBlock(xr + sb * kLines, overlap_[sb], out);
    }
    // Frequency inversion: odd subbands have every odd time sample negated.
    if (sb & 1) {
      for (int i = 1; i < kLines; i += 2) out[i] = -out[i];
    }
  }
}

}  // namespace velmora::sonabus::mp3

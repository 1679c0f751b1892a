// The hybrid filter bank's back half: reordering of short blocks, alias reduction, the
// IMDCT of long (36-point) and short (12-point) blocks with their windows, overlap-add
// and frequency inversion. The transforms are small fixed matrix products over
// contiguous arrays, written so the compiler vectorises them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "mp3/layer3_stages.h"

namespace sonabus::mp3 {
namespace {

constexpr int kLines = 18;

struct HybridTables {
  // Alias reduction butterflies.
  float cs[8];
  float ca[8];
  // Long IMDCT: the 18 distinct outputs (n = 0..8 and 18..26) of the 36-point IMDCT,
  // as rows by input k.
  alignas(32) float longCos[kLines][kLines];
  // Windows of block types 0, 1 and 3 (2 uses the short window).
  alignas(32) float longWindow[4][36];
  // Short IMDCT with its window folded in: rows by input k, 12 outputs.
  alignas(32) float shortCos[6][12];

  HybridTables() {
    const double pi = std::acos(-1.0);
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
      const double root = std::sqrt(1.0 + c[i] * c[i]);
      cs[i] = static_cast<float>(1.0 / root);
      ca[i] = static_cast<float>(c[i] / root);
    }
    for (int k = 0; k < kLines; ++k) {
      for (int i = 0; i < kLines; ++i) {
        const int n = i < 9 ? i : i + 9;
        longCos[k][i] = static_cast<float>(std::cos(pi / 72.0 * (2 * n + 19) * (2 * k + 1)));
      }
    }
    for (int i = 0; i < 36; ++i) {
      const double normal = std::sin(pi / 36.0 * (i + 0.5));
      longWindow[0][i] = static_cast<float>(normal);
      double start = 0.0;
      if (i < 18) start = normal;
      else if (i < 24) start = 1.0;
      else if (i < 30) start = std::sin(pi / 12.0 * (i - 18 + 0.5));
      longWindow[1][i] = static_cast<float>(start);
      double stop = 0.0;
      if (i >= 18) stop = normal;
      else if (i >= 12) stop = 1.0;
      else if (i >= 6) stop = std::sin(pi / 12.0 * (i - 6 + 0.5));
      longWindow[3][i] = static_cast<float>(stop);
      longWindow[2][i] = 0.0f;
    }
    for (int k = 0; k < 6; ++k) {
      for (int i = 0; i < 12; ++i) {
        const double window = std::sin(pi / 12.0 * (i + 0.5));
        shortCos[k][i] =
            static_cast<float>(window * std::cos(pi / 24.0 * (2 * i + 7) * (2 * k + 1)));
      }
    }
  }
};

const HybridTables& Tables() {
  static const HybridTables tables;
  return tables;
}

// 36-point IMDCT of one subband with window and overlap-add; writes 18 outputs.
void LongBlock(const HybridTables& t, const float* x, int blockType, float* overlap,
               float* out) {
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
void ShortBlock(const HybridTables& t, const float* x, float* overlap, float* out) {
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

}  // namespace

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

void ReduceAliasing(const GranuleInfo& g, const ScaleFactorBands& bands, int mixedLongBands,
                    int subbandLimit, float* xr) {
  int boundaries = subbandLimit - 1;
  if (g.ShortBlocks()) {
    if (!g.mixedBlock) return;
    boundaries = std::min(boundaries, bands.longStart[mixedLongBands] / kLines - 1);
  }
  const HybridTables& t = Tables();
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

void HybridFilterBank::Reset() { std::memset(overlap_, 0, sizeof(overlap_)); }

void HybridFilterBank::Run(const GranuleInfo& g, const ScaleFactorBands& bands,
                           int mixedLongBands, int subbandLimit, const float* xr,
                           float (*slots)[32]) {
  const HybridTables& t = Tables();
  const bool shortBlocks = g.ShortBlocks();
  const int longSubbands =
      shortBlocks ? (g.mixedBlock ? bands.longStart[mixedLongBands] / kLines : 0) : 32;
  alignas(32) float out[kLines];
  for (int sb = 0; sb < 32; ++sb) {
    if (sb >= subbandLimit) {
      std::memcpy(out, overlap_[sb], sizeof(out));
      std::memset(overlap_[sb], 0, sizeof(overlap_[sb]));
    } else if (sb < longSubbands) {
      // The two lowest subbands of a block with the mixed flag take the normal window,
      // whatever the block type.
      const bool normal = shortBlocks || (g.mixedBlock && sb < 2);
      LongBlock(t, xr + sb * kLines, normal ? 0 : g.blockType, overlap_[sb], out);
    } else {
      ShortBlock(t, xr + sb * kLines, overlap_[sb], out);
    }
    // Frequency inversion: odd subbands have every odd time sample negated.
    if (sb & 1) {
      for (int i = 1; i < kLines; i += 2) out[i] = -out[i];
    }
    for (int i = 0; i < kLines; ++i) slots[i][sb] = out[i];
  }
}

}  // namespace sonabus::mp3

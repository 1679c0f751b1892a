// Requantisation: |value|^(4/3) scaled by the global gain, the subblock gains and the
// scale factors of each band.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mp3/layer3_stages.h"

namespace velmora::sonabus::mp3 {
namespace {

// Gains are powers of 2^(1/4); exponents in quarter steps span this range.
constexpr int kMinQuarterStep = -1024;
constexpr int kMaxQuarterStep = 256;

struct GainTable {
  float gain[kMaxQuarterStep - kMinQuarterStep + 1];
  GainTable() {
    for (int q = kMinQuarterStep; q <= kMaxQuarterStep; ++q) {
      gain[q - kMinQuarterStep] = static_cast<float>(std::exp2(q / 4.0));
    }
  }
};

const GainTable& Gains() {
  static const GainTable table;
  return table;
}

inline float GainOf(const GainTable& t, int quarterSteps) {
  if (quarterSteps < kMinQuarterStep) return 0.0f;
  if (quarterSteps > kMaxQuarterStep) quarterSteps = kMaxQuarterStep;
  return t.gain[quarterSteps - kMinQuarterStep];
}

}  // namespace

namespace scalar {

void ScaleLines(const int32_t* q, float* xr, int count, float gain) {
  const PowerTable& t = GetPowerTable();
  for (int i = 0; i < count; ++i) {
    const int32_t v = q[i];
    const float magnitude = t.power43[std::abs(v)] * gain;
    xr[i] = std::copysign(magnitude, static_cast<float>(v));
  }
}

}  // namespace scalar

void Requantize(const Kernels& kernels, const int32_t* quantized, int count,
                const GranuleInfo& g, const ScaleFactors& sf, const ScaleFactorBands& bands,
                int mixedLongBands, float* xr) {
  const GainTable& t = Gains();
  const int base = g.globalGain - 210;
  // Scale factors step in halves (scalefac_scale 0) or wholes of 2^-1, i.e. 2 or 4 quarters.
  const int sfShift = g.scalefacScale ? 4 : 2;
  int line = 0;

  const bool shortBlocks = g.ShortBlocks();
  const int longBands = shortBlocks ? (g.mixedBlock ? mixedLongBands : 0) : 22;
  for (int b = 0; b < longBands && line < count; ++b) {
    const int end = std::min<int>(bands.longStart[b + 1], count);
    const int steps = base - sfShift * (sf.longBand[b] + g.preflag * kPretab[b]);
    kernels.scaleLines(quantized + line, xr + line, end - line, GainOf(t, steps));
    line = end;
  }
  if (shortBlocks) {
    const int firstShort = g.mixedBlock ? 3 : 0;
    line = bands.shortStart[firstShort] * 3;
    for (int b = firstShort; b < 13 && line < count; ++b) {
      const int width = bands.shortStart[b + 1] - bands.shortStart[b];
      for (int w = 0; w < 3; ++w) {
        const int steps = base - 8 * g.subblockGain[w] - sfShift * sf.shortBand[b][w];
        const int end = std::min(line + width, count);
        kernels.scaleLines(quantized + line, xr + line, end - line, GainOf(t, steps));
        line += width;
      }
    }
  }
  // The bands cover every line below count; the rest of the spectrum is zero.
  for (int i = count; i < kSpectrumLines; ++i) xr[i] = 0.0f;
}

}  // namespace velmora::sonabus::mp3

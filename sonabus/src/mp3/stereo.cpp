// Joint stereo: mid/side and intensity stereo, with the MPEG-1 intensity ratios and the
// LSF intensity scaling of MPEG-2 and 2.5.
#include <cmath>

#include "mp3/layer3_stages.h"

namespace velmora::sonabus::mp3 {
namespace {

constexpr float kInvSqrt2 = 0.70710678118654752f;
constexpr int kModeJointStereo = 1;
constexpr int kMsBit = 2;
constexpr int kIntensityBit = 1;

struct StereoTables {
  // MPEG-1: left and right factors for intensity positions 0..6.
  float mpeg1Left[7];
  float mpeg1Right[7];
  // LSF: factors by [intensity_scale][position 0..31][left, right].
  float lsf[2][32][2];

  StereoTables() {
    const double pi = std::acos(-1.0);
    for (int p = 0; p < 7; ++p) {
      if (p == 6) {
        mpeg1Left[p] = 1.0f;
        mpeg1Right[p] = 0.0f;
        continue;
      }
      const double ratio = std::tan(p * pi / 12.0);
      mpeg1Left[p] = static_cast<float>(ratio / (1.0 + ratio));
      mpeg1Right[p] = static_cast<float>(1.0 / (1.0 + ratio));
    }
    for (int scale = 0; scale < 2; ++scale) {
      const double io = scale == 0 ? std::pow(2.0, -0.25) : std::pow(2.0, -0.5);
      for (int p = 0; p < 32; ++p) {
        double left = 1.0;
        double right = 1.0;
        if (p % 2 == 1) {
          left = std::pow(io, (p + 1) / 2);
        } else if (p > 0) {
          right = std::pow(io, p / 2);
        }
        lsf[scale][p][0] = static_cast<float>(left);
        lsf[scale][p][1] = static_cast<float>(right);
      }
    }
  }
};

const StereoTables& Tables() {
  static const StereoTables tables;
  return tables;
}

struct StereoContext {
  const Kernels& kernels;
  const FrameHeader& header;
  const ScaleFactors& sf;
  bool ms;
  float* left;
  float* right;
};

// One band of the intensity region: intensity when its position is legal, else MS (when
// on) or nothing.
void IntensityBand(const StereoContext& c, int position, int illegal, int from, int to) {
  // MPEG-1 positions above 6 (7 is the marker) carry no ratio either.
  if (position == illegal || (c.header.id == 1 && position > 6)) {
    if (c.ms) c.kernels.midSide(c.left + from, c.right + from, to - from);
    return;
  }
  float kl;
  float kr;
  const StereoTables& t = Tables();
  if (c.header.id == 1) {
    kl = t.mpeg1Left[position];
    kr = t.mpeg1Right[position];
  } else {
    kl = t.lsf[c.sf.intensityScale][position & 31][0];
    kr = t.lsf[c.sf.intensityScale][position & 31][1];
  }
  for (int i = from; i < to; ++i) {
    const float v = c.left[i];
    c.left[i] = v * kl;
    c.right[i] = v * kr;
  }
}

bool AnyNonzero(const float* x, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (x[i] != 0.0f) return true;
  }
  return false;
}

// Long bands [firstBand, lastBand) from the first band above the right channel's last
// nonzero line; bands below take MS when on.
void IntensityLong(const StereoContext& c, const ScaleFactorBands& bands, int lastBand,
                   bool rightHasShortValues) {
  int bound = 0;
  if (rightHasShortValues) {
    bound = lastBand;
  } else {
    for (int b = lastBand - 1; b >= 0; --b) {
      if (AnyNonzero(c.right, bands.longStart[b], bands.longStart[b + 1])) {
        bound = b + 1;
        break;
      }
    }
  }
  if (c.ms) c.kernels.midSide(c.left, c.right, bands.longStart[bound]);
  for (int b = bound; b < lastBand; ++b) {
    // The last band has no scale factor of its own: it takes its neighbour's.
    const int src = b == 21 ? 20 : b;
    IntensityBand(c, c.sf.longBand[src], c.sf.longIllegal[src], bands.longStart[b],
                  bands.longStart[b + 1]);
  }
}

}  // namespace

namespace scalar {

void MidSide(float* left, float* right, int count) {
  for (int i = 0; i < count; ++i) {
    const float m = left[i];
    const float s = right[i];
    left[i] = (m + s) * kInvSqrt2;
    right[i] = (m - s) * kInvSqrt2;
  }
}

}  // namespace scalar

void ProcessStereo(const Kernels& kernels, const FrameHeader& header, const GranuleInfo& right,
                   const ScaleFactors& rightSf, const ScaleFactorBands& bands,
                   float (*xr)[576]) {
  if (header.mode != kModeJointStereo) return;
  const bool ms = (header.modeExtension & kMsBit) != 0;
  const bool intensity = (header.modeExtension & kIntensityBit) != 0;
  if (!intensity) {
    if (ms) kernels.midSide(xr[0], xr[1], kSpectrumLines);
    return;
  }
  const StereoContext c{kernels, header, rightSf, ms, xr[0], xr[1]};
  if (!right.ShortBlocks()) {
    IntensityLong(c, bands, 22, false);
    return;
  }

  const int firstShort = right.mixedBlock ? 3 : 0;
  bool rightHasShortValues = false;
  for (int w = 0; w < 3; ++w) {
    // Per window: the bands above the window's last nonzero band are intensity coded.
    int bound = firstShort;
    for (int b = 12; b >= firstShort; --b) {
      const int width = bands.shortStart[b + 1] - bands.shortStart[b];
      const int start = bands.shortStart[b] * 3 + w * width;
      if (AnyNonzero(c.right, start, start + width)) {
        bound = b + 1;
        rightHasShortValues = true;
        break;
      }
    }
    for (int b = firstShort; b < 13; ++b) {
      const int width = bands.shortStart[b + 1] - bands.shortStart[b];
      const int start = bands.shortStart[b] * 3 + w * width;
      if (b < bound) {
        if (ms) kernels.midSide(c.left + start, c.right + start, width);
      } else {
        const int src = b == 12 ? 11 : b;
        IntensityBand(c, rightSf.shortBand[src][w], rightSf.shortIllegal[src], start,
                      start + width);
      }
    }
  }
  if (right.mixedBlock) {
    IntensityLong(c, bands, MixedLongBands(header), rightHasShortValues);
  }
}

}  // namespace velmora::sonabus::mp3

// Polyphase synthesis: each time slot's 32 subband samples go through a fast 32-point
// DCT-II (even/odd split, five levels of butterflies) into a new 64-value V vector; the
// output is the 512-tap window over the 16 most recent V vectors. Both parts work on
// contiguous float arrays in plain loops that the compiler vectorises.
#include "mp3/synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sonabus::mp3 {
namespace {

// The synthesis window D[0..511] in units of 2^-16.
constexpr int32_t kWindow[512] = {
    0, -1, -1, -1, -1, -1, -1, -2,
    -2, -2, -2, -3, -3, -4, -4, -5,
    -5, -6, -7, -7, -8, -9, -10, -11,
    -13, -14, -16, -17, -19, -21, -24, -26,
    -29, -31, -35, -38, -41, -45, -49, -53,
    -58, -63, -68, -73, -79, -85, -91, -97,
    -104, -111, -117, -125, -132, -139, -147, -154,
    -161, -169, -176, -183, -190, -196, -202, -208,
    213, 218, 222, 225, 227, 228, 228, 227,
    224, 221, 215, 208, 200, 189, 177, 163,
    146, 127, 106, 83, 57, 29, -2, -36,
    -72, -111, -153, -197, -244, -294, -347, -401,
    -459, -519, -581, -645, -711, -779, -848, -919,
    -991, -1064, -1137, -1210, -1283, -1356, -1428, -1498,
    -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962,
    -2001, -2032, -2057, -2075, -2085, -2087, -2080, -2063,
    2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535,
    1414, 1280, 1131, 970, 794, 605, 402, 185,
    -45, -288, -545, -814, -1095, -1388, -1692, -2006,
    -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
    -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597,
    -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
    -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750,
    -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    6574, 5959, 5288, 4561, 3776, 2935, 2037, 1082,
    70, -998, -2122, -3300, -4533, -5818, -7154, -8540,
    -9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189,
    -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137,
    -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
    -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420,
    -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992,
    75038, 74992, 74856, 74630, 74313, 73908, 73415, 72835,
    72169, 71420, 70590, 69679, 68692, 67629, 66494, 65290,
    64019, 62684, 61289, 59838, 58333, 56778, 55178, 53534,
    51853, 50137, 48390, 46617, 44821, 43006, 41176, 39336,
    37489, 35640, 33791, 31947, 30112, 28289, 26482, 24694,
    22929, 21189, 19478, 17799, 16155, 14548, 12980, 11455,
    9975, 8540, 7154, 5818, 4533, 3300, 2122, 998,
    -70, -1082, -2037, -2935, -3776, -4561, -5288, -5959,
    6574, 7134, 7640, 8092, 8492, 8840, 9139, 9389,
    9592, 9750, 9863, 9935, 9966, 9959, 9916, 9838,
    9727, 9585, 9416, 9219, 8998, 8755, 8491, 8209,
    7910, 7597, 7271, 6935, 6589, 6237, 5879, 5517,
    5153, 4788, 4425, 4063, 3705, 3351, 3004, 2663,
    2330, 2006, 1692, 1388, 1095, 814, 545, 288,
    45, -185, -402, -605, -794, -970, -1131, -1280,
    -1414, -1535, -1644, -1739, -1822, -1893, -1952, -2000,
    2037, 2063, 2080, 2087, 2085, 2075, 2057, 2032,
    2001, 1962, 1919, 1870, 1817, 1759, 1698, 1634,
    1567, 1498, 1428, 1356, 1283, 1210, 1137, 1064,
    991, 919, 848, 779, 711, 645, 581, 519,
    459, 401, 347, 294, 244, 197, 153, 111,
    72, 36, 2, -29, -57, -83, -106, -127,
    -146, -163, -177, -189, -200, -208, -215, -221,
    -224, -227, -228, -228, -227, -225, -222, -218,
    213, 208, 202, 196, 190, 183, 176, 169,
    161, 154, 147, 139, 132, 125, 117, 111,
    104, 97, 91, 85, 79, 73, 68, 63,
    58, 53, 49, 45, 41, 38, 35, 31,
    29, 26, 24, 21, 19, 17, 16, 14,
    13, 11, 10, 9, 8, 7, 7, 6,
    5, 5, 4, 4, 3, 3, 2, 2,
    2, 2, 1, 1, 1, 1, 1, 1,
};

struct SynthesisTables {
  // The window scaled to 16-bit full scale, arranged per output j as 16 taps: tap 2m
  // (V vector 2m, element j) and tap 2m+1 (V vector 2m+1, element 32+j).
  alignas(32) float window[16][32];
  // 1 / (2 cos((2n+1) pi / 2N)) for the odd halves of the DCT levels N = 32, 16, 8, 4, 2.
  float oddScale32[16];
  float oddScale16[8];
  float oddScale8[4];
  float oddScale4[2];
  float oddScale2[1];

  SynthesisTables() {
    for (int m = 0; m < 8; ++m) {
      for (int j = 0; j < 32; ++j) {
        // D / 65536 * 32768: output in 16-bit units.
        window[2 * m][j] = static_cast<float>(kWindow[64 * m + j] * 0.5);
        window[2 * m + 1][j] = static_cast<float>(kWindow[64 * m + 32 + j] * 0.5);
      }
    }
    const double pi = std::acos(-1.0);
    auto fill = [pi](float* scale, int n) {
      for (int i = 0; i < n / 2; ++i) {
        scale[i] = static_cast<float>(0.5 / std::cos((2 * i + 1) * pi / (2.0 * n)));
      }
    };
    fill(oddScale32, 32);
    fill(oddScale16, 16);
    fill(oddScale8, 8);
    fill(oddScale4, 4);
    fill(oddScale2, 2);
  }

  const float* OddScale(int n) const {
    switch (n) {
      case 32: return oddScale32;
      case 16: return oddScale16;
      case 8: return oddScale8;
      case 4: return oddScale4;
      default: return oddScale2;
    }
  }
};

const SynthesisTables& Tables() {
  static const SynthesisTables tables;
  return tables;
}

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
// plain float arithmetic, which vectorises.
constexpr float kRoundingBias = 12582912.0f;

// Rounds and clips 32 samples to 16 bits in loops without branches.
inline void ToPcm(const float* in, int16_t* out) {
  alignas(32) int32_t rounded[32];
  for (int j = 0; j < 32; ++j) {
    float v = in[j];
    // In the operand order of the SIMD min/max instructions (NaN becomes -32768).
    v = v > -32768.0f ? v : -32768.0f;
    v = v < 32767.0f ? v : 32767.0f;
    rounded[j] = static_cast<int32_t>((v + kRoundingBias) - kRoundingBias);
  }
  for (int j = 0; j < 32; ++j) out[j] = static_cast<int16_t>(rounded[j]);
}

}  // namespace

void Dct32(const float* in, float* out) { Dct<32>(Tables(), in, out); }

void SynthesisFilter::Reset() {
  std::memset(v_, 0, sizeof(v_));
  newest_ = 0;
}

void SynthesisFilter::Run(const float (*slots)[kSubbands], int16_t* out) {
  const SynthesisTables& t = Tables();
  for (int slot = 0; slot < kTimeSlots; ++slot) {
    alignas(32) float x[32];
    Dct<32>(t, slots[slot], x);
    newest_ = (newest_ + 15) & 15;
    float* v = v_[newest_];
    // V[j] = cos((16 + j)(2k + 1) pi / 64) applied to the input, expressed with the DCT.
    for (int j = 0; j < 16; ++j) v[j] = x[16 + j];
    v[16] = 0.0f;
    for (int j = 17; j < 48; ++j) v[j] = -x[48 - j];
    v[48] = -x[0];
    for (int j = 49; j < 64; ++j) v[j] = -x[j - 48];

    alignas(32) float acc[32] = {};
    for (int m = 0; m < 8; ++m) {
      const float* even = v_[(newest_ + 2 * m) & 15];
      const float* odd = v_[(newest_ + 2 * m + 1) & 15] + 32;
      const float* w0 = t.window[2 * m];
      const float* w1 = t.window[2 * m + 1];
      for (int j = 0; j < 32; ++j) acc[j] += even[j] * w0[j] + odd[j] * w1[j];
    }
    ToPcm(acc, out + slot * 32);
  }
}

}  // namespace sonabus::mp3

// The shared tables of the numerical kernels and the choice of kernel table.
#include <cmath>

#include "mp3/kernels.h"

namespace velmora::sonabus::mp3 {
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

// Positional initialisation: the entries must follow the field order of Kernels.
const Kernels kScalarKernels = {
    SimdLevel::kScalar,   scalar::Synthesize,     scalar::LongBlock, scalar::ShortBlock,
    scalar::ReduceAliasing, scalar::ScaleLines, scalar::MidSide,
};

}  // namespace

// Row 2m takes D[64m .. 64m+31] and row 2m+1 takes D[64m+32 .. 64m+63], so output j reads one tap
// from each of the 16 rows.
SynthesisTables::SynthesisTables() {
  for (int m = 0; m < 8; ++m) {
    for (int j = 0; j < 32; ++j) {
      // D / 65536 * 32768: output in 16-bit units.
      window[2 * m][j] = static_cast<float>(kWindow[64 * m + j] * 0.5);
      window[2 * m + 1][j] = static_cast<float>(kWindow[64 * m + 32 + j] * 0.5);
    }
  }
  const double pi = std::acos(-1.0);
  // Level n stores n/2 scales starting at 32 - n, i.e. offsets 0, 16, 24, 28 and 30, filling all
  // 31 entries. For n = 2 the single value is 0.5 / cos(pi/4), about 0.7071.
  for (int n = 32; n >= 2; n /= 2) {
    float* scale = oddScale + (32 - n);
    for (int i = 0; i < n / 2; ++i) {
      scale[i] = static_cast<float>(0.5 / std::cos((2 * i + 1) * pi / (2.0 * n)));
    }
  }
}

const SynthesisTables& GetSynthesisTables() {
  // Function-local statics here and in the other getters: each table is built once on first use,
  // with initialisation that C++ makes thread-safe.
  static const SynthesisTables tables;
  return tables;
}

HybridTables::HybridTables() {
  const double pi = std::acos(-1.0);
  // Dividing c by sqrt(1 + c^2) gives cs^2 + ca^2 = 1, so each butterfly is a rotation. For c =
  // -0.6 the root is about 1.1662, cs about 0.8575 and ca about -0.5145.
  const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
  for (int i = 0; i < 8; ++i) {
    const double root = std::sqrt(1.0 + c[i] * c[i]);
    cs[i] = static_cast<float>(1.0 / root);
    ca[i] = static_cast<float>(c[i] / root);
  }
  for (int k = 0; k < 18; ++k) {
    for (int i = 0; i < kLongRow; ++i) {
      // Columns 0..8 give outputs n = 0..8 and columns 9..17 give n = 18..26 of the term cos(pi/72
      // (2n + 19)(2k + 1)). Columns 18..23 are zero padding.
      const int n = i < 9 ? i : i + 9;
      longCos[k][i] =
          i < 18 ? static_cast<float>(std::cos(pi / 72.0 * (2 * n + 19) * (2 * k + 1))) : 0.0f;
    }
  }
  for (int i = 0; i < 36; ++i) {
    const double normal = std::sin(pi / 36.0 * (i + 0.5));
    longWindow[0][i] = static_cast<float>(normal);
    // Start window (type 1): sine rise over 0..17, 1 over 18..23, falling 12-point sine over
    // 24..29, zero over 30..35.
    double start = 0.0;
    if (i < 18) start = normal;
    else if (i < 24) start = 1.0;
    else if (i < 30) start = std::sin(pi / 12.0 * (i - 18 + 0.5));
    longWindow[1][i] = static_cast<float>(start);
    // Stop window (type 3) mirrors it: zero over 0..5, rising 12-point sine over 6..11, 1 over
    // 12..17, sine fall over 18..35.
    double stop = 0.0;
    if (i >= 18) stop = normal;
    else if (i >= 12) stop = 1.0;
    else if (i >= 6) stop = std::sin(pi / 12.0 * (i - 6 + 0.5));
    longWindow[3][i] = static_cast<float>(stop);
    // Stays zero because short blocks take their window from shortCos.
    longWindow[2][i] = 0.0f;
  }
  for (int type = 0; type < 4; ++type) {
    for (int k = 0; k < 18; ++k) {
      auto cosine = [&](int column) {
        const int n = column < 9 ? column : column + 9;
        return std::cos(pi / 72.0 * (2 * n + 19) * (2 * k + 1));
      };
      float* row = longMatrix[type][k];
      for (int c = 0; c < 2 * kLongRow; ++c) row[c] = 0.0f;
      for (int i = 0; i < 18; ++i) {
        // y[0..17] = u[0..8], -u[8..0]; y[18..35] = u[9..17], u[17..9].
        const double out = i < 9 ? cosine(i) : -cosine(17 - i);
        // Same unfolding as scalar LongBlock. For i = 12, out is -cosine(5) and next is
        // cosine(14), matching y[12] = -u[5] and y[30] = u[14].
        const double next = i < 9 ? cosine(9 + i) : cosine(26 - i);
        row[i] = static_cast<float>(out * longWindow[type][i]);
        row[kLongRow + i] = static_cast<float>(next * longWindow[type][18 + i]);
      }
    }
  }
  for (int k = 0; k < 6; ++k) {
    for (int i = 0; i < 12; ++i) {
      const double window = std::sin(pi / 12.0 * (i + 0.5));
      // The term cos(pi/24 (2i + 7)(2k + 1)) is multiplied by the short sine window, so ShortBlock
      // needs no separate window pass.
      shortCos[k][i] =
          static_cast<float>(window * std::cos(pi / 24.0 * (2 * i + 7) * (2 * k + 1)));
    }
  }
}

const HybridTables& GetHybridTables() {
  static const HybridTables tables;
  return tables;
}

PowerTable::PowerTable() {
  for (int i = 0; i <= kMaxQuantized; ++i) {
    // Indexed by the magnitude |q|; e.g. power43[8] = 16. The largest entry, for 8206, is about
    // 1.66e5.
    power43[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3.0));
  }
}

const PowerTable& GetPowerTable() {
  static const PowerTable table;
  return table;
}

const Kernels& KernelsFor(SimdLevel level) {
#ifdef SONABUS_HAVE_X86_KERNELS
  // The requested level passes through UsableSimdLevel and the table for its result is returned.
  // If that result is kScalar, or the x86 kernels are not compiled in, the scalar table is
  // returned.
  switch (UsableSimdLevel(level)) {
    case SimdLevel::kAvx2: return avx2::kKernels;
    case SimdLevel::kSse2: return sse2::kKernels;
    case SimdLevel::kScalar: break;
  }
#else
  (void)level;
#endif
  return kScalarKernels;
}

}  // namespace velmora::sonabus::mp3

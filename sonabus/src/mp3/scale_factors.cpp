// Scale factors: the MPEG-1 scheme (slen1/slen2 with scale factor selection between
// granules) and the LSF scheme of MPEG-2 and 2.5 (four partitions, intensity variant).
#include "mp3/layer3_stages.h"

namespace velmora::sonabus::mp3 {
namespace {

// Bit widths chosen by scalefac_compress: row 0 gives slen1 and row 1 gives slen2, and the 4-bit
// MPEG-1 field can index all 16 columns.
constexpr uint8_t kSlen[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3},
};

// Long band groups that scfsi lets granule 1 share with granule 0.
constexpr int kScfsiGroups[5] = {0, 6, 11, 16, 21};

// Bands per partition, by [table][block kind: long, short, mixed][partition].
constexpr uint8_t kLsfBandsPerPartition[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

}  // namespace

// Long blocks read bands 0-10 with slen1 and 11-20 with slen2, and short blocks read bands 0-5
// with slen1 and 6-11 with slen2. Long band 21 and short band 12 carry no bits and are set to zero
// here.
void ReadScaleFactorsMpeg1(BitReader& r, const GranuleInfo& g, const int* scfsi,
                           int granule, ScaleFactors& sf) {
  const int slen1 = kSlen[0][g.scalefacCompress];
  const int slen2 = kSlen[1][g.scalefacCompress];
  if (g.ShortBlocks()) {
    int firstShort = 0;
    if (g.mixedBlock) {
      // A mixed block sends long bands 0-7 first, then its short bands from band 3 on.
      for (int b = 0; b < 8; ++b) sf.longBand[b] = static_cast<uint8_t>(r.Read(slen1));
      firstShort = 3;
    }
    for (int b = firstShort; b < 12; ++b) {
      const int slen = b < 6 ? slen1 : slen2;
      for (int w = 0; w < 3; ++w) sf.shortBand[b][w] = static_cast<uint8_t>(r.Read(slen));
    }
    for (int w = 0; w < 3; ++w) sf.shortBand[12][w] = 0;
  } else {
    // Granule 1 skips each group whose scfsi bit is set, so those bands keep whatever sf already
    // holds; this relies on sf still carrying granule 0's values for the same channel.
    for (int group = 0; group < 4; ++group) {
      if (granule == 1 && scfsi[group]) continue;  // kept from granule 0
      const int slen = group < 2 ? slen1 : slen2;
      for (int b = kScfsiGroups[group]; b < kScfsiGroups[group + 1]; ++b) {
        sf.longBand[b] = static_cast<uint8_t>(r.Read(slen));
      }
    }
    sf.longBand[21] = 0;
  }
  for (uint8_t& v : sf.longIllegal) v = 7;
  for (uint8_t& v : sf.shortIllegal) v = 7;
}

// The LSF scalefac_compress chooses four bit widths and one of six partition layouts. The right
// channel of an intensity-stereo frame uses tables 3-5 on the value halved, and its low bit
// becomes intensityScale.
void ReadScaleFactorsLsf(BitReader& r, GranuleInfo& g, bool intensityRightChannel,
                         ScaleFactors& sf) {
  int slen[4] = {0, 0, 0, 0};
  int table = 0;
  int sfc = g.scalefacCompress;
  int preflag = 0;
  if (!intensityRightChannel) {
    if (sfc < 400) {
      // Example: sfc 300 gives 300 >> 4 = 18, so slen 3 and 3, then (300 & 15) >> 2 = 3 and 300 &
      // 3 = 0, using table 0.
      slen[0] = (sfc >> 4) / 5;
      slen[1] = (sfc >> 4) % 5;
      slen[2] = (sfc & 15) >> 2;
      slen[3] = sfc & 3;
      table = 0;
    } else if (sfc < 500) {
      sfc -= 400;
      slen[0] = (sfc >> 2) / 5;
      slen[1] = (sfc >> 2) % 5;
      slen[2] = sfc & 3;
      table = 1;
    } else {
      sfc -= 500;
      slen[0] = sfc / 3;
      slen[1] = sfc % 3;
      preflag = 1;
      table = 2;
    }
    sf.intensityScale = 0;
  } else {
    sf.intensityScale = sfc & 1;
    int isfc = sfc >> 1;
    if (isfc < 180) {
      slen[0] = isfc / 36;
      slen[1] = (isfc % 36) / 6;
      slen[2] = (isfc % 36) % 6;
      table = 3;
    } else if (isfc < 244) {
      isfc -= 180;
      slen[0] = (isfc & 63) >> 4;
      slen[1] = (isfc & 15) >> 2;
      slen[2] = isfc & 3;
      table = 4;
    } else {
      isfc -= 244;
      slen[0] = isfc / 3;
      slen[1] = isfc % 3;
      table = 5;
    }
  }
  // The LSF scheme carries preflag inside scalefac_compress.
  g.preflag = preflag;

  // kind picks the column: 0 long, 1 short, 2 mixed. Every row sums to 21, 36 or 33 entries for
  // these kinds, so the 39 slots are never all filled.
  const int kind = g.ShortBlocks() ? (g.mixedBlock ? 2 : 1) : 0;
  uint8_t values[39] = {};
  uint8_t illegal[39] = {};
  int n = 0;
  for (int p = 0; p < 4; ++p) {
    const int count = kLsfBandsPerPartition[table][kind][p];
    for (int i = 0; i < count && n < 39; ++i, ++n) {
      values[n] = static_cast<uint8_t>(r.Read(slen[p]));
      // The all-ones value of the partition's width is the marker for "no intensity" in each band
      // of that partition; a width of 0 gives 0.
      illegal[n] = static_cast<uint8_t>((1 << slen[p]) - 1);
    }
  }

  for (int b = 0; b < 22; ++b) {
    sf.longBand[b] = 0;
    sf.longIllegal[b] = 0;
  }
  for (int b = 0; b < 13; ++b) {
    sf.shortIllegal[b] = 0;
    for (int w = 0; w < 3; ++w) sf.shortBand[b][w] = 0;
  }
  if (kind == 0) {
    for (int b = 0; b < 21; ++b) {
      sf.longBand[b] = values[b];
      sf.longIllegal[b] = illegal[b];
    }
  } else {
    int i = 0;
    int firstShort = 0;
    if (kind == 2) {
      for (int b = 0; b < 6; ++b, ++i) {
        sf.longBand[b] = values[i];
        sf.longIllegal[b] = illegal[i];
      }
      firstShort = 3;
    }
    for (int b = firstShort; b < 12; ++b) {
      for (int w = 0; w < 3; ++w, ++i) sf.shortBand[b][w] = values[i];
      // The short counts in every row are multiples of three, with mixed rows counting their six
      // long bands first, so a band's three windows fall in one partition and the last window's
      // marker holds for all three.
      sf.shortIllegal[b] = illegal[i - 1];
    }
  }
}

}  // namespace velmora::sonabus::mp3

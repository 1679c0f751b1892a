// Side information: where the main data begins and how each granule and channel is coded.
#include <algorithm>

#include "mp3/layer3_stages.h"

namespace velmora::sonabus::mp3 {
namespace {

// 288 pairs make 576 lines, the whole spectrum, because RegionsOf doubles bigValues.
constexpr int kMaxBigValues = 288;

// Each granule and channel takes 59 bits in MPEG-1 and 63 in LSF. Both branches below read 22
// bits; LSF widens scalefac_compress to 9 bits and drops preflag, which ReadScaleFactorsLsf
// derives later.
void ReadGranuleChannel(BitReader& r, bool mpeg1, GranuleInfo& g) {
  g.part23Length = static_cast<int>(r.Read(12));
  g.bigValues = static_cast<int>(r.Read(9));
  g.globalGain = static_cast<int>(r.Read(8));
  g.scalefacCompress = static_cast<int>(r.Read(mpeg1 ? 4 : 9));
  g.windowSwitching = static_cast<int>(r.Read(1));
  if (g.windowSwitching) {
    g.blockType = static_cast<int>(r.Read(2));
    g.mixedBlock = static_cast<int>(r.Read(1));
    g.tableSelect[0] = static_cast<int>(r.Read(5));
    g.tableSelect[1] = static_cast<int>(r.Read(5));
    // With window switching only two Huffman regions are coded, and RegionsOf starts region 2 at
    // the end of the spectrum.
    g.tableSelect[2] = 0;
    for (int w = 0; w < 3; ++w) g.subblockGain[w] = static_cast<int>(r.Read(3));
    // Implicit region sizes; the band tables turn them into lines (RegionsOf).
    g.region0Count = (g.blockType == 2 && !g.mixedBlock) ? 8 : 7;
    g.region1Count = 36;
  } else {
    // Clearing these keeps ShortBlocks() false and the mixed-block paths off for this granule.
    g.blockType = 0;
    g.mixedBlock = 0;
    for (int i = 0; i < 3; ++i) g.tableSelect[i] = static_cast<int>(r.Read(5));
    for (int w = 0; w < 3; ++w) g.subblockGain[w] = 0;
    g.region0Count = static_cast<int>(r.Read(4));
    g.region1Count = static_cast<int>(r.Read(3));
  }
  g.preflag = mpeg1 ? static_cast<int>(r.Read(1)) : 0;
  g.scalefacScale = static_cast<int>(r.Read(1));
  g.count1Table = static_cast<int>(r.Read(1));
}

}  // namespace

// The sizes follow from the bit counts. MPEG-1 stereo is 9 + 3 + 8 + 4 x 59 = 256 bits = 32 bytes,
// and mono is 9 + 5 + 4 + 2 x 59 = 136 bits = 17. LSF stereo is 8 + 2 + 2 x 63 = 136 bits = 17,
// and mono is 8 + 1 + 63 = 72 bits = 9.
int SideInfoBytes(const FrameHeader& header) {
  const bool mono = header.mode == 3;
  if (header.id == 1) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

bool ReadSideInfo(BitReader& r, const FrameHeader& header, SideInfo& side) {
  const bool mpeg1 = header.id == 1;
  const int channels = header.Channels();
  if (mpeg1) {
    side.mainDataBegin = static_cast<int>(r.Read(9));
    // The private bits: 5 with one channel, 3 with two.
    r.Skip(channels == 1 ? 5 : 3);
    for (int ch = 0; ch < channels; ++ch) {
      for (int band = 0; band < 4; ++band) side.scfsi[ch][band] = static_cast<int>(r.Read(1));
    }
  } else {
    side.mainDataBegin = static_cast<int>(r.Read(8));
    r.Skip(channels == 1 ? 1 : 2);
  }
  // An LSF frame holds a single granule.
  const int granules = mpeg1 ? 2 : 1;
  bool valid = true;
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      GranuleInfo& g = side.granule[gr][ch];
      ReadGranuleChannel(r, mpeg1, g);
      // Block type 0 with window switching is forbidden; big values beyond 576 lines too.
      if (g.windowSwitching && g.blockType == 0) valid = false;
      // It is capped as well as flagged, so bigValuesEnd stays within 576 lines whatever is done
      // with the result.
      if (g.bigValues > kMaxBigValues) {
        valid = false;
        g.bigValues = kMaxBigValues;
      }
    }
  }
  // Reading goes on past a bad granule, so the reader ends after the whole side information either
  // way.
  return valid;
}

// The clamp keeps any sampling index inside its version's three rows.
int BandTableIndex(const FrameHeader& header) {
  return header.VersionRow() * 3 + std::clamp(header.samplingIndex, 0, 2);
}

HuffmanRegions RegionsOf(const GranuleInfo& g, const ScaleFactorBands& bands,
                         const FrameHeader& header, size_t endBit) {
  HuffmanRegions regions;
  regions.bigValuesEnd = g.bigValues * 2;
  regions.count1Table = g.count1Table;
  regions.endBit = endBit;
  for (int i = 0; i < 3; ++i) regions.tableSelect[i] = g.tableSelect[i];
  if (g.windowSwitching) {
    // Region 0 ends where the first 36 lines of the low subbands end, measured in the
    // band table that the block uses: three short bands (x3 windows) or eight long ones.
    if (g.blockType == 2 && !g.mixedBlock) {
      regions.region1Start = bands.shortStart[3] * 3;
    } else if (g.blockType == 2) {
      // A mixed block ends region 0 at the first short band, after 8 long bands in MPEG-1 or 6
      // otherwise.
      regions.region1Start = bands.longStart[MixedLongBands(header)];
    } else {
      regions.region1Start = bands.longStart[8];
    }
    regions.region2Start = kSpectrumLines;
  } else {
    // Region 0 spans region0Count + 1 bands and region 1 the next region1Count + 1; the cap of 22
    // indexes the closing 576 entry. Example: counts 15 and 7 give r1 = 16 and r2 = 22, so region
    // 2 is empty.
    const int r1 = std::min(g.region0Count + 1, 22);
    const int r2 = std::min(g.region0Count + g.region1Count + 2, 22);
    regions.region1Start = bands.longStart[r1];
    regions.region2Start = bands.longStart[r2];
  }
  return regions;
}

}  // namespace velmora::sonabus::mp3

// The stages of Layer III decoding in the order the stream is decoded: side information,
// scale factors, Huffman spectrum (huffman.h), requantisation, stereo processing,
// reordering, alias reduction, IMDCT with overlap and frequency inversion, then the
// polyphase synthesis (synthesis.h).
#pragma once

#include <cstdint>

#include "mp3/bit_reader.h"
#include "mp3/frame_header.h"
#include "mp3/huffman.h"
#include "mp3/kernels.h"
#include "mp3/layer3_tables.h"

namespace velmora::sonabus::mp3 {

struct GranuleInfo {
  int part23Length = 0;
  int bigValues = 0;
  int globalGain = 0;
  int scalefacCompress = 0;
  int windowSwitching = 0;
  int blockType = 0;  // 0 normal, 1 start, 2 short, 3 stop
  int mixedBlock = 0;
  int tableSelect[3] = {0, 0, 0};
  int subblockGain[3] = {0, 0, 0};
  int region0Count = 0;
  int region1Count = 0;
  int preflag = 0;
  int scalefacScale = 0;
  int count1Table = 0;

  bool ShortBlocks() const { return windowSwitching && blockType == 2; }
};

struct SideInfo {
  int mainDataBegin = 0;
  int scfsi[2][4] = {};
  GranuleInfo granule[2][2];  // [granule][channel]
};

struct ScaleFactors {
  uint8_t longBand[22] = {};
  uint8_t shortBand[13][3] = {};
  // The intensity position that means "no intensity" in each band (LSF only; 7 in MPEG-1).
  uint8_t longIllegal[22] = {};
  uint8_t shortIllegal[13] = {};
  int intensityScale = 0;  // LSF: scalefac_compress bit 0 of the right channel
};

// Bytes of side information after the header (and CRC).
int SideInfoBytes(const FrameHeader& header);
// Reads the side information; false when it describes an impossible granule.
bool ReadSideInfo(BitReader& reader, const FrameHeader& header, SideInfo& side);

// Row of kScaleFactorBands for the header's version and sampling index.
int BandTableIndex(const FrameHeader& header);
// Number of long bands before the short bands start in a mixed block.
inline int MixedLongBands(const FrameHeader& header) { return header.id == 1 ? 8 : 6; }

void ReadScaleFactorsMpeg1(BitReader& reader, const GranuleInfo& info, const int* scfsi,
                           int granule, ScaleFactors& sf);
void ReadScaleFactorsLsf(BitReader& reader, GranuleInfo& info,
                         bool intensityRightChannel, ScaleFactors& sf);

// Region boundaries of the big values for the Huffman stage.
HuffmanRegions RegionsOf(const GranuleInfo& info, const ScaleFactorBands& bands,
                         const FrameHeader& header, size_t endBit);

// Turns the quantised values into spectral values; lines at and above `count` are zero.
void Requantize(const Kernels& kernels, const int32_t* quantized, int count, const GranuleInfo& info,
                const ScaleFactors& sf, const ScaleFactorBands& bands, int mixedLongBands,
                float* xr);

// Joint stereo on both channels' spectra (MS and intensity, MPEG-1 or LSF rules).
void ProcessStereo(const Kernels& kernels, const FrameHeader& header, const GranuleInfo& rightInfo,
                   const ScaleFactors& rightSf, const ScaleFactorBands& bands,
                   float (*xr)[576]);

// Short-block lines from band-then-window order into subband-then-window order.
void ReorderShortBlocks(const GranuleInfo& info, const ScaleFactorBands& bands, float* xr);
// The butterflies between neighbouring long-block subbands.
void ReduceAliasing(const Kernels& kernels, const GranuleInfo& info, const ScaleFactorBands& bands,
                    int mixedLongBands, int subbandLimit, float* xr);

// IMDCT, windowing and overlap-add per subband, then frequency inversion; keeps the
// overlap of each subband for the next granule.
class HybridFilterBank {
 public:
  void Reset(const Kernels& kernels);
  // Transforms the first `subbandLimit` subbands (the rest are zero) into 18 time slots
  // per subband: slots[subband][slot].
  void Run(const GranuleInfo& info, const ScaleFactorBands& bands, int mixedLongBands,
           int subbandLimit, const float* xr, float (*slots)[kSlotStride]);

 private:
  const Kernels* kernels_ = &KernelsFor(SimdLevel::kScalar);
  alignas(32) float overlap_[32][18] = {};
};

}  // namespace velmora::sonabus::mp3

// The Layer III frame decoder: one object holds the memory that outlives a frame (bit
// reservoir, overlap of the hybrid filter bank, synthesis history) and the fixed work
// areas of the stages, so decoding allocates nothing per frame.
#pragma once

#include <cstdint>

#include "mp3/frame_header.h"
#include "mp3/layer3_stages.h"
#include "mp3/synthesis.h"

namespace velmora::sonabus::mp3 {

struct FrameResult {
  int consumed = 0;      // bytes of the frame including its padding; 0: not a usable frame
  int producedBytes = 0; // bytes of interleaved 16-bit PCM written
};

class Layer3Decoder {
 public:
  // Forgets the reservoir and all filter history; mpeg1 selects the MPEG-1 frame decoder
  // (12-bit sync and ID 1 only) or the MPEG-2/2.5 one; outputChannels is 1 or 2. The
  // numerical stages run on the kernels of `simd`.
  void Reset(bool mpeg1, int outputChannels, SimdLevel simd = ActiveSimdLevel());

  // Decodes the frame at the start of block (blockBytes readable, plus kBitReaderPadding
  // bytes after them). freeFormatLength is the length used for free-format frames.
  // pcm must hold 1152 * 2 samples.
  FrameResult DecodeFrame(const uint8_t* block, int blockBytes, int32_t freeFormatLength,
                          int16_t* pcm);

 private:
  void DecodeGranule(const FrameHeader& header, int granule, bool haveMainData);
  void DecodeChannelSpectrum(const FrameHeader& header, int granule, int channel);
  void WriteOutput(const FrameHeader& header, int16_t* pcm);

  const Kernels* kernels_ = &KernelsFor(SimdLevel::kScalar);
  bool mpeg1_ = true;
  int outputChannels_ = 2;

  // Bit reservoir: the main data of recent frames, followed by reader padding.
  static constexpr int kReservoirCapacity = 4096;
  uint8_t reservoir_[kReservoirCapacity + kBitReaderPadding] = {};
  int reservoirBytes_ = 0;
  BitReader mainData_;
  size_t granuleStartBit_ = 0;

  SideInfo sideInfo_;
  ScaleFactors scaleFactors_[2];  // per channel; granule 0's are kept for scfsi
  int32_t quantized_[kSpectrumLines] = {};
  alignas(32) float spectrum_[2][kSpectrumLines] = {};
  HybridFilterBank hybrid_[2];
  alignas(32) float timeSlots_[2][kSubbands][kSlotStride] = {};
  SynthesisFilter synthesis_[2];
  alignas(32) int16_t channelPcm_[2][kTimeSlots * kSubbands] = {};
};

}  // namespace velmora::sonabus::mp3

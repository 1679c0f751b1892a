/*
 * Decodes one Layer III frame into interleaved 16-bit PCM. DecodeFrame checks the header, reads
 * the side information and appends the frame's main data to a bit reservoir, then points the
 * main-data reader main_data_begin bytes back into it. Each granule then runs DecodeGranule and
 * WriteOutput. DecodeGranule reads each channel's scale factors and Huffman spectrum
 * (DecodeChannelSpectrum), applies stereo processing, then reorders, alias-reduces and runs the
 * hybrid filter bank into time slots. WriteOutput passes those slots through the polyphase
 * synthesis. granuleStartBit_ carries the read position from one channel and granule to the next,
 * so channels must be decoded in order.
 */
#include "mp3/layer3.h"

#include <algorithm>
#include <cstring>

namespace velmora::sonabus::mp3 {
namespace {

constexpr int kHeaderBytes = 4;
constexpr int kCrcBytes = 2;
// Value of the header's layer field that marks Layer III.
constexpr int kLayer3Code = 1;
// main_data_begin reaches back at most 511 bytes (MPEG-1) or 255 (LSF).
constexpr int kMaxMainDataBegin = 511;

// Counts the lines up to and including the last nonzero one, or 0 for an all-zero spectrum; if
// only xr[40] is nonzero the result is 41.
int LastNonzeroLine(const float* xr) {
  int n = kSpectrumLines;
  while (n > 0 && xr[n - 1] == 0.0f) --n;
  return n;
}

}  // namespace

void Layer3Decoder::Reset(bool mpeg1, int outputChannels, SimdLevel simd) {
  kernels_ = &KernelsFor(simd);
  mpeg1_ = mpeg1;
  // Any value other than 1 gives two output channels.
  outputChannels_ = outputChannels == 1 ? 1 : 2;
  reservoirBytes_ = 0;
  for (int ch = 0; ch < 2; ++ch) {
    hybrid_[ch].Reset(*kernels_);
    synthesis_[ch].Reset(*kernels_);
    scaleFactors_[ch] = ScaleFactors{};
  }
}

FrameResult Layer3Decoder::DecodeFrame(const uint8_t* block, int blockBytes,
                                       int32_t freeFormatLength, int16_t* pcm) {
  FrameResult result;
  if (blockBytes < kHeaderBytes || SyncAt(block) == 0) return result;
  const FrameHeader header = DecodeHeaderFields(block);
  // Bitrate index 15 and sampling index 3 are reserved values, so such frames are rejected.
  if (header.layerCode != kLayer3Code || header.bitrateIndex == 15 ||
      header.samplingIndex == 3) {
    return result;
  }
  if (mpeg1_ ? (header.syncKind != 1 || header.id != 1) : header.id != 0) return result;

  // Bitrate index 0 marks free format, whose length the header cannot give, so the caller's length
  // is used.
  const int32_t length =
      header.bitrateIndex == 0 ? freeFormatLength : FrameLengthFromTables(header);
  if (length < 1) return result;
  const int total = length + header.paddingBit;
  // A protection bit of 0 means a 16-bit CRC follows the header, ahead of the side information.
  const int sideStart = kHeaderBytes + (header.protectionBit == 0 ? kCrcBytes : 0);
  const int sideBytes = SideInfoBytes(header);
  if (total > blockBytes || sideStart + sideBytes > total) return result;

  BitReader sideReader(block + sideStart, static_cast<size_t>(sideBytes));
  // The main data below is added to the reservoir even when the side information is invalid, so
  // later frames that reach back into these bytes still find them.
  const bool sideValid = ReadSideInfo(sideReader, header, sideInfo_);

  // Append this frame's main data to the reservoir; the frame's granules begin
  // main_data_begin bytes before it.
  const int mainBytes = total - sideStart - sideBytes;
  // Only the latest 511 bytes can be referenced again. With 900 bytes held, the last 511 move to
  // the front; 400 new bytes then make 911.
  const int keep = std::min(reservoirBytes_, kMaxMainDataBegin);
  std::memmove(reservoir_, reservoir_ + reservoirBytes_ - keep, static_cast<size_t>(keep));
  std::memcpy(reservoir_ + keep, block + sideStart + sideBytes, static_cast<size_t>(mainBytes));
  reservoirBytes_ = keep + mainBytes;
  // Zeroed padding lets the bit reader read a little past the end of the data.
  std::memset(reservoir_ + reservoirBytes_, 0, kBitReaderPadding);
  // A negative start means the frame reaches back further than the reservoir holds, as right after
  // Reset: keep 100 and main_data_begin 200 give -100, and every granule of the frame is silent.
  const int mainStart = keep - sideInfo_.mainDataBegin;
  const bool haveMainData = sideValid && mainStart >= 0;
  if (haveMainData) {
    mainData_ = BitReader(reservoir_, static_cast<size_t>(reservoirBytes_));
    mainData_.SetPosition(static_cast<size_t>(mainStart) * 8);
    granuleStartBit_ = mainData_.Position();
  }

  // MPEG-1 frames carry two granules; LSF frames carry one.
  const int granules = header.id == 1 ? 2 : 1;
  const int stride = outputChannels_;
  for (int gr = 0; gr < granules; ++gr) {
    DecodeGranule(header, gr, haveMainData);
    WriteOutput(header, pcm + gr * kTimeSlots * kSubbands * stride);
  }
  result.consumed = total;
  // Two bytes per 16-bit sample.
  result.producedBytes = granules * kTimeSlots * kSubbands * stride * 2;
  return result;
}

void Layer3Decoder::DecodeChannelSpectrum(const FrameHeader& header, int gr, int ch) {
  GranuleInfo& g = sideInfo_.granule[gr][ch];
  const ScaleFactorBands& bands = kScaleFactorBands[BandTableIndex(header)];
  const size_t limit = mainData_.LimitBits();
  const size_t start = std::min(granuleStartBit_, limit);
  // Start and end are clamped to the data actually held, so a part2_3_length that runs past it is
  // cut short.
  const size_t end = std::min(start + static_cast<size_t>(g.part23Length), limit);
  // The next granule starts part23Length bits after this one's start, whatever the scale factor
  // and Huffman decoding actually consumed.
  granuleStartBit_ = start + static_cast<size_t>(g.part23Length);
  mainData_.SetPosition(start);

  ScaleFactors& sf = scaleFactors_[ch];
  if (header.id == 1) {
    ReadScaleFactorsMpeg1(mainData_, g, sideInfo_.scfsi[ch], gr, sf);
  } else {
    // Only the right channel of a joint-stereo frame with intensity stereo on reads its LSF scale
    // factors in intensity form.
    const bool intensityRight = ch == 1 && header.mode == 1 && (header.modeExtension & 1);
    ReadScaleFactorsLsf(mainData_, g, intensityRight, sf);
  }
  int count = 0;
  // If the scale factors already ran past the granule's end, Huffman decoding is skipped and count
  // stays 0.
  if (mainData_.Position() <= end) {
    const HuffmanRegions regions = RegionsOf(g, bands, header, end);
    count = DecodeSpectrum(mainData_, regions, quantized_);
  }
  Requantize(*kernels_, quantized_, count, g, sf, bands, MixedLongBands(header), spectrum_[ch]);
}

void Layer3Decoder::DecodeGranule(const FrameHeader& header, int gr, bool haveMainData) {
  const int channels = header.Channels();
  const ScaleFactorBands& bands = kScaleFactorBands[BandTableIndex(header)];
  const int mixedLongBands = MixedLongBands(header);
  for (int ch = 0; ch < channels; ++ch) {
    if (haveMainData) {
      DecodeChannelSpectrum(header, gr, ch);
    } else {
      std::fill(spectrum_[ch], spectrum_[ch] + kSpectrumLines, 0.0f);
    }
  }
  if (channels == 2 && haveMainData) {
    // Stereo processing takes channel 1's granule info and scale factors.
    ProcessStereo(*kernels_, header, sideInfo_.granule[gr][1], scaleFactors_[1], bands, spectrum_);
  }
  for (int ch = 0; ch < channels; ++ch) {
    // Without main data the granule is silent; its side information may be invalid.
    const GranuleInfo g = haveMainData ? sideInfo_.granule[gr][ch] : GranuleInfo{};
    float* xr = spectrum_[ch];
    ReorderShortBlocks(g, bands, xr);
    const int lines = LastNonzeroLine(xr);
    // Alias reduction spreads a subband's values 8 lines into the next one.
    int subbands = std::min(32, (lines + 17) / 18 + 1);
    // An empty spectrum needs no subbands; the filter bank then only flushes each subband's
    // overlap. Otherwise, e.g. lines = 40 gives (57 / 18) + 1 = 4 subbands.
    if (lines == 0) subbands = 0;
    ReduceAliasing(*kernels_, g, bands, mixedLongBands, subbands, xr);
    hybrid_[ch].Run(g, bands, mixedLongBands, subbands, xr, timeSlots_[ch]);
  }
}

void Layer3Decoder::WriteOutput(const FrameHeader& header, int16_t* pcm) {
  constexpr int kSamples = kTimeSlots * kSubbands;
  const int channels = header.Channels();
  if (outputChannels_ == 1) {
    // A two-channel frame in a single-channel set-up gives its left channel; the right
    // synthesis still runs so that its history stays in step.
    synthesis_[0].Run(timeSlots_[0], pcm);
    // This output lands in channelPcm_[1] and is discarded.
    if (channels == 2) synthesis_[1].Run(timeSlots_[1], channelPcm_[1]);
    return;
  }
  synthesis_[0].Run(timeSlots_[0], channelPcm_[0]);
  // A single-channel frame in a two-channel stream gives the same samples on both sides;
  // the right channel's filter memory stays as the last two-channel frame left it, as a
  // decoder of the frame's own single channel keeps it.
  const int16_t* right = channelPcm_[0];
  if (channels == 2) {
    synthesis_[1].Run(timeSlots_[1], channelPcm_[1]);
    right = channelPcm_[1];
  }
  const int16_t* left = channelPcm_[0];
  // Interleaves left and right sample by sample.
  for (int i = 0; i < kSamples; ++i) {
    pcm[2 * i] = left[i];
    pcm[2 * i + 1] = right[i];
  }
}

}  // namespace velmora::sonabus::mp3

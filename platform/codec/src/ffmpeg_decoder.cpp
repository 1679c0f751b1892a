/*
 * Turns a parsed WAV format record into an FFmpeg codec id and opens a decoder set up from it.
 * Describe checks the channel count and rate and looks through the extensible wrapper to the
 * sub-format tag and channel mask. It maps PCM and IEEE float by container width and every other
 * tag through FFmpeg's RIFF tag table, and it notes whether whole sample frames decode on their
 * own. OpenDecoder takes that description together with the record and fills a codec context with
 * the layout, block align, coded bits, bit rate and the codec's own extradata. Describe has to
 * succeed first, because OpenDecoder relies on extradataOffset fitting inside `extra`.
 */
#include "ffmpeg_decoder.h"

#include <bit>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "fileio/bytes.h"

namespace velmora::codec::detail {
namespace {

constexpr uint16_t kFormatIeeeFloat = 0x0003;
// validBits (2) + channel mask (4) + sub-format GUID (16).
constexpr size_t kExtensibleBytes = 22;
// Offsets within `extra`: the mask follows the 2-byte valid-bits field, and the first two bytes of
// the sub-format GUID are read as the effective tag.
constexpr size_t kChannelMaskOffset = 2;
constexpr size_t kSubFormatOffset = 6;
constexpr uint16_t kMaxChannels = 64;

// Bits per sample of the container: block align decides when it is consistent, so a
// 20-bit record in 3-byte slots decodes as 24-bit.
unsigned ContainerBits(const WaveFormat& format) {
  // Block align wins when it splits evenly into at least one byte per channel, e.g. 2 channels and
  // blockAlign 6 give 24 bits. Otherwise bitsPerSample is rounded up to whole bytes, e.g. 20
  // becomes 24.
  if (format.channels > 0 && format.blockAlign % format.channels == 0 &&
      format.blockAlign / format.channels > 0) {
    return 8u * (format.blockAlign / format.channels);
  }
  return (format.bitsPerSample + 7u) / 8u * 8u;
}

// 8-bit WAV samples are unsigned and wider ones are signed little-endian; any other width yields
// AV_CODEC_ID_NONE, which Describe reports as NotSupported.
AVCodecID PcmCodec(unsigned bits) {
  switch (bits) {
    case 8: return AV_CODEC_ID_PCM_U8;
    case 16: return AV_CODEC_ID_PCM_S16LE;
    case 24: return AV_CODEC_ID_PCM_S24LE;
    case 32: return AV_CODEC_ID_PCM_S32LE;
    default: return AV_CODEC_ID_NONE;
  }
}

AVCodecID FloatCodec(unsigned bits) {
  switch (bits) {
    case 32: return AV_CODEC_ID_PCM_F32LE;
    case 64: return AV_CODEC_ID_PCM_F64LE;
    default: return AV_CODEC_ID_NONE;
  }
}

}  // namespace

Result Describe(const WaveFormat& format, SourceDescription* description) {
  SourceDescription d;
  // The rate is capped at INT32_MAX because OpenDecoder stores it in the context's int field.
  if (format.channels == 0 || format.channels > kMaxChannels || format.samplesPerSec == 0 ||
      format.samplesPerSec > static_cast<uint32_t>(INT32_MAX)) {
    return Result::BadFormat;
  }
  d.effectiveTag = format.formatTag;
  if (format.formatTag == kFormatExtensible) {
    if (format.extra.size() < kExtensibleBytes) return Result::BadFormat;
    d.channelMask = fileio::ReadLe32(format.extra.data() + kChannelMaskOffset);
    d.effectiveTag = fileio::ReadLe16(format.extra.data() + kSubFormatOffset);
    // The codec's own extradata starts after the 22 extensible bytes; for other records it starts
    // at 0.
    d.extradataOffset = kExtensibleBytes;
  }
  if (d.effectiveTag == kFormatPcm || d.effectiveTag == kFormatIeeeFloat) {
    if (format.blockAlign == 0) return Result::BadFormat;
    const unsigned bits = ContainerBits(format);
    // Rejects layouts where block align is not one sample per channel, e.g. 3 channels with
    // blockAlign 4 and 16 bits: 3 * 2 = 6, not 4.
    if (format.blockAlign != format.channels * (bits / 8)) return Result::NotSupported;
    d.codecId = d.effectiveTag == kFormatPcm ? PcmCodec(bits) : FloatCodec(bits);
    d.sampleAligned = true;
  } else {
    // The tag-table list passed to FFmpeg ends with nullptr.
    const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    d.codecId = av_codec_get_id(tables, d.effectiveTag);
    // A-law, mu-law and the like: one byte or more per sample, so every whole frame
    // decodes on its own (ADPCM codes fewer bits and comes in blocks).
    const int bits = d.codecId != AV_CODEC_ID_NONE ? av_get_exact_bits_per_sample(d.codecId) : 0;
    // Example: stereo mu-law at 8 bits with blockAlign 2 is sample-aligned, while a 4-bit ADPCM
    // format with 1024-byte blocks is not.
    d.sampleAligned = bits >= 8 && format.blockAlign == format.channels * (bits / 8);
  }
  // A codec id can be known to FFmpeg while its decoder is not built in, so both cases are
  // checked.
  if (d.codecId == AV_CODEC_ID_NONE || avcodec_find_decoder(d.codecId) == nullptr) {
    return Result::NotSupported;
  }
  *description = d;
  return Result::Ok;
}

Result OpenDecoder(const WaveFormat& format, const SourceDescription& description,
                   CodecContextPtr* decoder) {
  const AVCodec* codec = avcodec_find_decoder(description.codecId);
  if (codec == nullptr) return Result::NotSupported;
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) return Result::NoMemory;

  context->sample_rate = static_cast<int>(format.samplesPerSec);
  // The mask is used only when its bit count matches the channel count, e.g. 0x3 with 2 channels;
  // a mask of 0x7 with 2 channels falls back to the default layout.
  if (description.channelMask != 0 &&
      std::popcount(description.channelMask) == static_cast<int>(format.channels)) {
    av_channel_layout_from_mask(&context->ch_layout, description.channelMask);
  } else {
    av_channel_layout_default(&context->ch_layout, format.channels);
  }
  context->block_align = format.blockAlign;
  context->bits_per_coded_sample = format.bitsPerSample;
  context->bit_rate = static_cast<int64_t>(format.avgBytesPerSec) * 8;

  // Describe guarantees extra holds at least extradataOffset bytes, so this unsigned difference
  // does not wrap.
  const size_t extraBytes = format.extra.size() - description.extradataOffset;
  if (extraBytes > 0) {
    // FFmpeg expects extradata followed by zeroed padding; av_mallocz zeroes it, and the context
    // frees it along with itself.
    context->extradata =
        static_cast<uint8_t*>(av_mallocz(extraBytes + AV_INPUT_BUFFER_PADDING_SIZE));
    if (context->extradata == nullptr) return Result::NoMemory;
    std::memcpy(context->extradata, format.extra.data() + description.extradataOffset,
                extraBytes);
    context->extradata_size = static_cast<int>(extraBytes);
  }
  const int opened = avcodec_open2(context.get(), codec, nullptr);
  // Out of memory is kept apart; any other open failure counts as an unsupported format.
  if (opened == AVERROR(ENOMEM)) return Result::NoMemory;
  if (opened < 0) return Result::NotSupported;
  *decoder = std::move(context);
  return Result::Ok;
}

}  // namespace velmora::codec::detail

// Opening an FFmpeg decoder for a WAV format record (internal to the codec layer).
#pragma once

#include <memory>

#include "velmora/codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

namespace velmora::codec::detail {

struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ParserClose {
  void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct SwrFree {
  void operator()(SwrContext* swr) const { swr_free(&swr); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserClose>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// What a WAV format record says once WAVE_FORMAT_EXTENSIBLE is looked through.
struct SourceDescription {
  AVCodecID codecId = AV_CODEC_ID_NONE;
  uint16_t effectiveTag = 0;
  uint64_t channelMask = 0;      // 0: the default layout for the channel count
  size_t extradataOffset = 0;    // where the codec's own extra bytes start in `extra`
  bool sampleAligned = false;    // plain samples: any whole number of frames decodes
};

// BadFormat for a malformed record, NotSupported when no decoder knows the format.
Result Describe(const WaveFormat& format, SourceDescription* description);

// Opens the decoder; the ADPCM decoders need block align, coded bits and extradata.
Result OpenDecoder(const WaveFormat& format, const SourceDescription& description,
                   CodecContextPtr* decoder);

}  // namespace velmora::codec::detail

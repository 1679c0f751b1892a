/*
 * Implements Stream on FFmpeg. Source bytes are cut into packets, either whole blocks or frames
 * found by a parser for MPEG audio and block-less codecs. Each packet is decoded, trimmed to the
 * known total frame count, resampled into the destination PCM and buffered in out_ until Convert
 * copies it out. The decoder, parser and resampler live across calls and are rebuilt by Restart on
 * a start flag or after an end, while carry_ keeps partial blocks between calls. Open checks the
 * destination and describes the source, and Init chooses parser or block feeding; Init must run
 * before any Convert.
 */
#include <algorithm>
#include <cstring>

#include "ffmpeg_decoder.h"
#include "velmora/codec.h"

namespace velmora::codec {
namespace {

using detail::CodecContextPtr;
using detail::FramePtr;
using detail::PacketPtr;
using detail::ParserPtr;
using detail::SourceDescription;
using detail::SwrPtr;

// Plain samples are handed to the decoder in packets of at most this many frames.
constexpr size_t kFramesPerPcmPacket = 4096;
// The most a frame parser may hold back between calls (one compressed frame).
constexpr size_t kParserCarryBytes = 8192;
// Bound for codecs whose block duration FFmpeg cannot tell from the record.
constexpr uint64_t kUnknownFramesPerByte = 16;
// Frames a compressed-frame decoder may hold back and release on a later call.
constexpr uint64_t kDecoderSlackFrames = 4 * 1152;
// Frames the resampler may hold back and release on a later call, at the source rate.
constexpr uint64_t kResamplerSlackFrames = 1024;
constexpr uint32_t kMaxDestinationRate = 768000;
// A decoder that fails this often without a packet in between has given up.
constexpr int kMaxErrorsInARow = 64;

// MPEG audio frames do not line up with block align, so these codecs always go through the parser.
bool IsMpegAudio(AVCodecID id) {
  return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

// 8-bit output is unsigned and 16-bit is signed, matching WAV PCM.
AVSampleFormat DestinationSampleFormat(const WaveFormat& destination) {
  return destination.bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
}

class FfmpegStream final : public Stream {
 public:
  FfmpegStream(const WaveFormat& source, const WaveFormat& destination,
               const SourceDescription& description, int64_t totalFrames)
      : source_(source),
        destination_(destination),
        description_(description),
        totalFrames_(totalFrames) {}
  // resamplerLayout_ is a plain struct that may own memory, so it is released here; the smart
  // pointers free the rest.
  ~FfmpegStream() override { av_channel_layout_uninit(&resamplerLayout_); }
  // Not copyable: it owns unique FFmpeg contexts and the raw layout released in the destructor.
  FfmpegStream(const FfmpegStream&) = delete;
  FfmpegStream& operator=(const FfmpegStream&) = delete;

  Result Init() {
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) return Result::NoMemory;
    // A parser is needed when block align (0 or 1) gives no packet boundaries for a codec that is
    // not sample-aligned.
    const bool needsParser = IsMpegAudio(description_.codecId) ||
                             (!description_.sampleAligned && source_.blockAlign <= 1);
    // Block feeding divides the input by block align, so it cannot be zero.
    if (!needsParser && source_.blockAlign == 0) return Result::NotSupported;
    // A throwaway parser only probes that FFmpeg has one for this codec; Restart creates the one
    // that is used.
    if (needsParser && !ParserPtr(av_parser_init(description_.codecId))) {
      return Result::NotSupported;
    }
    useParser_ = needsParser;
    // Restart opens the decoder, and BlockDuration reads its parameters, so this order is
    // required.
    const Result result = Restart();
    if (result != Result::Ok) return result;
    blockFrames_ = BlockDuration();
    return Result::Ok;
  }

  const WaveFormat& Source() const override { return source_; }
  const WaveFormat& Destination() const override { return destination_; }

  // Example: 16-bit stereo from 44100 to 48000 Hz with 4096 source bytes: (4096 + 4) / 4 = 1025
  // frames, plus 1024 slack gives 2049; ceil(2049 * 48000 / 44100) + 1 = 2232 frames, or 8928
  // bytes.
  size_t DestinationSize(size_t sourceBytes) const override {
    // Carried bytes are bounded by one block, or by the parser's hold-back, rather than measured,
    // so the answer does not depend on the stream's current state.
    const uint64_t carried = useParser_ ? kParserCarryBytes : source_.blockAlign;
    uint64_t frames = FramesIn(static_cast<uint64_t>(sourceBytes) + carried);
    if (!description_.sampleAligned) frames += kDecoderSlackFrames;
    frames += kResamplerSlackFrames;
    const uint64_t rateIn = source_.samplesPerSec;
    const uint64_t rateOut = destination_.samplesPerSec;
    const uint64_t outFrames = (frames * rateOut + rateIn - 1) / rateIn + 1;
    const uint64_t bytes = outFrames * destination_.blockAlign;
    // The 64-bit estimate is clamped before it is narrowed to size_t.
    return bytes > SIZE_MAX / 2 ? SIZE_MAX / 2 : static_cast<size_t>(bytes);
  }

  Result Convert(const uint8_t* source, size_t sourceBytes, uint32_t flags,
                 uint8_t* destination, size_t* produced) override {
    if (produced == nullptr || (source == nullptr && sourceBytes > 0)) {
      return Result::BadFormat;
    }
    *produced = 0;
    // A call after an end restarts as well, so leftovers of a finished conversion never leak into
    // the next one.
    if ((flags & kConvertStart) != 0 || ended_) {
      const Result result = Restart();
      if (result != Result::Ok) return result;
    }
    const size_t capacity = DestinationSize(sourceBytes);
    // Capacity is at least one destination frame, so a null destination is rejected here.
    if (destination == nullptr && capacity > 0) return Result::BadFormat;

    // The counters cover only this call, so ConvertError reflects only the packets fed now.
    packetsDecoded_ = 0;
    packetsFailed_ = 0;
    const bool end = (flags & kConvertEnd) != 0;
    Result result = useParser_ ? FeedParser(source, sourceBytes, end)
                               : FeedBlocks(source, sourceBytes, end);
    if (result == Result::Ok && end) result = Finish();
    if (result != Result::Ok) return result;
    // One decoded frame in the call is enough to turn the failures into skipped blocks.
    if (packetsFailed_ > 0 && packetsDecoded_ == 0) return Result::ConvertError;

    // Whatever does not fit waits for the next call (never happens within the bound).
    const size_t count = std::min(out_.size(), capacity);
    if (count > 0) std::memcpy(destination, out_.data(), count);
    // Bytes beyond the capacity stay at the front of out_ for the next call.
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(count));
    *produced = count;
    return Result::Ok;
  }

 private:
  // Frames that `bytes` source bytes can decode to, at most.
  uint64_t FramesIn(uint64_t bytes) const {
    // Sample-aligned: one frame per block-align bytes.
    if (description_.sampleAligned) return bytes / source_.blockAlign;
    // One extra block covers a short final block; e.g. 2500 bytes with 1024-byte blocks of 1017
    // frames give (2 + 1) * 1017 = 3051.
    if (blockFrames_ > 0 && source_.blockAlign > 1) {
      return (bytes / source_.blockAlign + 1) * blockFrames_;
    }
    // When the block duration is unknown, the bound falls back to a fixed number of frames per
    // byte.
    return bytes * kUnknownFramesPerByte;
  }

  uint64_t BlockDuration() const {
    // Frame-parsed streams (MPEG audio) pack several frames into a "block"; they get the
    // per-byte bound instead.
    if (description_.sampleAligned || useParser_ || source_.blockAlign <= 1) return 0;
    // FFmpeg derives one block's duration from the opened decoder's parameters; 0 means unknown
    // and selects the per-byte bound in FramesIn.
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (parameters == nullptr) return 0;
    int duration = 0;
    if (avcodec_parameters_from_context(parameters, decoder_.get()) >= 0) {
      duration = av_get_audio_frame_duration2(parameters, source_.blockAlign);
    }
    avcodec_parameters_free(&parameters);
    return duration > 0 ? static_cast<uint64_t>(duration) : 0;
  }

  // A fresh decoder, parser and resampler: the state of a stream that has seen nothing.
  Result Restart() {
    // The new decoder is opened into a local, so a failed open leaves decoder_ as it was.
    CodecContextPtr decoder;
    const Result result = detail::OpenDecoder(source_, description_, &decoder);
    if (result != Result::Ok) return result;
    decoder_ = std::move(decoder);
    parser_.reset();
    if (useParser_) {
      parser_.reset(av_parser_init(description_.codecId));
      if (!parser_) return Result::NotSupported;
    }
    // The resampler is rebuilt lazily by MatchResampler from the first decoded frame's format.
    resampler_.reset();
    carry_.clear();
    out_.clear();
    // Trimming against totalFrames_ counts again from zero.
    decodedFrames_ = 0;
    ended_ = false;
    return Result::Ok;
  }

  Result FeedBlocks(const uint8_t* source, size_t sourceBytes, bool end) {
    // New bytes go after the partial block kept from the previous call.
    carry_.insert(carry_.end(), source, source + sourceBytes);
    const size_t block = source_.blockAlign;
    // Sample-aligned input is batched 4096 frames per packet (16384 bytes for 16-bit stereo);
    // compressed input goes one block per packet, since each block decodes on its own.
    const size_t packetBytes =
        description_.sampleAligned ? block * kFramesPerPcmPacket : block;
    size_t offset = 0;
    while (carry_.size() - offset >= block) {
      size_t size = std::min(packetBytes, carry_.size() - offset);
      // Packets hold whole blocks only: with 10 bytes left and 4-byte blocks, 8 are decoded and 2
      // are carried.
      size -= size % block;
      const Result result = DecodePacket(carry_.data() + offset, size);
      if (result != Result::Ok) return result;
      offset += size;
    }
    // The last block of a compressed stream may be short; a partial sample frame is not
    // decodable and is dropped.
    if (end && offset < carry_.size() && !description_.sampleAligned) {
      const Result result = DecodePacket(carry_.data() + offset, carry_.size() - offset);
      if (result != Result::Ok) return result;
      offset = carry_.size();
    }
    // At the end any remainder, which can only be a partial sample frame here, is dropped;
    // otherwise only the consumed bytes are erased.
    if (end) {
      carry_.clear();
    } else {
      carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return Result::Ok;
  }

  Result FeedParser(const uint8_t* source, size_t sourceBytes, bool end) {
    // The parser reads a little past the end of its input.
    carry_.assign(source, source + sourceBytes);
    carry_.resize(sourceBytes + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const uint8_t* data = carry_.data();
    size_t left = sourceBytes;
    // With end set the loop runs past the input to drain the parser.
    while (left > 0 || end) {
      uint8_t* packet = nullptr;
      int packetSize = 0;
      const int chunk = static_cast<int>(std::min<size_t>(left, INT32_MAX / 2));
      // A null input of size 0 makes the parser release the frame it still holds.
      const int used = av_parser_parse2(parser_.get(), decoder_.get(), &packet, &packetSize,
                                        left > 0 ? data : nullptr, chunk, AV_NOPTS_VALUE,
                                        AV_NOPTS_VALUE, 0);
      if (used < 0) return Result::ConvertError;
      data += used;
      left -= static_cast<size_t>(used);
      if (packetSize > 0) {
        const Result result = DecodePacket(packet, static_cast<size_t>(packetSize));
        if (result != Result::Ok) return result;
      } else if (left == 0 || used == 0) {
        break;  // nothing more comes out of the parser
      }
    }
    // Parser input is consumed or held inside the parser, so nothing stays in carry_.
    carry_.clear();
    return Result::Ok;
  }

  Result DecodePacket(const uint8_t* data, size_t size) {
    // Keeps the size within the int that av_new_packet takes.
    if (size > static_cast<size_t>(INT32_MAX / 2)) return Result::ConvertError;
    // av_new_packet provides the zeroed padding that decoders read past the data.
    if (av_new_packet(packet_.get(), static_cast<int>(size)) < 0) return Result::NoMemory;
    std::memcpy(packet_->data, data, size);
    const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
    // The packet is released right after sending; the decoder keeps its own reference or copy.
    av_packet_unref(packet_.get());
    if (sent == AVERROR(ENOMEM)) return Result::NoMemory;
    // A rejected packet is counted and skipped rather than ending the call.
    if (sent < 0) {
      ++packetsFailed_;
      return Result::Ok;
    }
    return ReceiveFrames();
  }

  Result ReceiveFrames() {
    int errorsInARow = 0;
    for (;;) {
      const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
      // EAGAIN means the decoder wants more input; EOF means a drain has finished.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return Result::Ok;
      if (received == AVERROR(ENOMEM)) return Result::NoMemory;
      if (received < 0) {
        // A damaged block is skipped, as players do; the stream goes on.
        ++packetsFailed_;
        // More than 64 failures within one drain abort the call.
        if (++errorsInARow > kMaxErrorsInARow) return Result::ConvertError;
        continue;
      }
      ++packetsDecoded_;
      const Result result = Emit(frame_.get());
      av_frame_unref(frame_.get());
      if (result != Result::Ok) return result;
    }
  }

  // Trims padding beyond the known frame count and resamples the rest.
  Result Emit(AVFrame* frame) {
    int64_t frames = frame->nb_samples;
    // Example: totalFrames_ 1000, 900 already decoded and 256 in this frame keep 100; every later
    // frame gets zero or less and is dropped.
    if (totalFrames_ >= 0) frames = std::min(frames, totalFrames_ - decodedFrames_);
    // The full frame count is added, so later frames are measured against everything decoded,
    // trimmed or not.
    decodedFrames_ += frame->nb_samples;
    if (frames <= 0) return Result::Ok;
    const Result result = MatchResampler(frame);
    if (result != Result::Ok) return result;
    // frames never exceeds nb_samples, which is an int.
    return Resample(const_cast<const uint8_t**>(frame->extended_data), static_cast<int>(frames));
  }

  Result MatchResampler(const AVFrame* frame) {
    AVChannelLayout inLayout{};
    // Unspecified or custom orders are replaced by the default layout for their channel count, so
    // the comparison and the resampler see a native layout.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
      if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) return Result::NoMemory;
    } else {
      av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
    }
    // The resampler is reused while the frame's format, rate and layout stay the same.
    const bool same = resampler_ && resamplerFormat_ == frame->format &&
                      resamplerRate_ == frame->sample_rate &&
                      av_channel_layout_compare(&resamplerLayout_, &inLayout) == 0;
    if (same) {
      av_channel_layout_uninit(&inLayout);
      return Result::Ok;
    }
    // A stream that changes its format midway: finish the old conversion first.
    if (resampler_) {
      const Result flushed = FlushResampler();
      if (flushed != Result::Ok) {
        av_channel_layout_uninit(&inLayout);
        return flushed;
      }
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, destination_.channels);
    SwrContext* raw = nullptr;
    const int allocated = swr_alloc_set_opts2(
        &raw, &outLayout, DestinationSampleFormat(destination_),
        static_cast<int>(destination_.samplesPerSec), &inLayout,
        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    resampler_.reset(raw);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&resamplerLayout_);
    // resamplerLayout_ takes over inLayout, so inLayout is not released on this path.
    resamplerLayout_ = inLayout;
    resamplerFormat_ = frame->format;
    resamplerRate_ = frame->sample_rate;
    // The recorded fields are updated even on failure; with resampler_ null, the next frame
    // retries the allocation.
    if (allocated < 0 || !resampler_) return Result::NoMemory;
    // Mono goes to both sides at full level, not at the -3 dB of a centre speaker.
    if (inLayout.nb_channels == 1 && destination_.channels == 2) {
      const double bothSides[2] = {1.0, 1.0};
      // The mix matrix has to be set before swr_init.
      if (swr_set_matrix(resampler_.get(), bothSides, 1) < 0) return Result::NotSupported;
    }
    if (swr_init(resampler_.get()) < 0) {
      resampler_.reset();
      return Result::NotSupported;
    }
    return Result::Ok;
  }

  Result Resample(const uint8_t** input, int frames) {
    // Room covers this input plus whatever the resampler already holds.
    const int room = swr_get_out_samples(resampler_.get(), frames);
    if (room < 0) return Result::ConvertError;
    const size_t frameBytes = destination_.blockAlign;
    const size_t old = out_.size();
    // out_ grows by the upper bound and is then shrunk to the frames actually written.
    out_.resize(old + static_cast<size_t>(room) * frameBytes);
    uint8_t* target = out_.data() + old;
    const int made = swr_convert(resampler_.get(), &target, room, input, frames);
    if (made < 0) {
      out_.resize(old);
      return Result::ConvertError;
    }
    out_.resize(old + static_cast<size_t>(made) * frameBytes);
    return Result::Ok;
  }

  Result FlushResampler() {
    for (;;) {
      // With no input, this is the number of frames still buffered; the loop repeats until none
      // are left.
      const int room = swr_get_out_samples(resampler_.get(), 0);
      if (room <= 0) return Result::Ok;
      const size_t old = out_.size();
      out_.resize(old + static_cast<size_t>(room) * destination_.blockAlign);
      uint8_t* target = out_.data() + old;
      const int made = swr_convert(resampler_.get(), &target, room, nullptr, 0);
      // On an error out_ returns to its old size before the error is reported.
      out_.resize(old + static_cast<size_t>(std::max(made, 0)) * destination_.blockAlign);
      if (made < 0) return Result::ConvertError;
      if (made == 0) return Result::Ok;
    }
  }

  // The end of the data: drain the decoder, then the resampler.
  Result Finish() {
    // ended_ is set first, so the next Convert restarts even if draining fails.
    ended_ = true;
    // A null packet puts the decoder in drain mode; EOF means it was already draining.
    const int sent = avcodec_send_packet(decoder_.get(), nullptr);
    if (sent < 0 && sent != AVERROR_EOF) return Result::ConvertError;
    Result result = ReceiveFrames();
    if (result != Result::Ok) return result;
    // The resampler is flushed only after the decoder is drained, so the decoder's last frames
    // pass through it first.
    if (resampler_) result = FlushResampler();
    return result;
  }

  WaveFormat source_;
  WaveFormat destination_;
  SourceDescription description_;
  // Negative means unknown: no trimming.
  int64_t totalFrames_;
  bool useParser_ = false;
  // Frames per codec block, or 0 when unknown.
  uint64_t blockFrames_ = 0;

  CodecContextPtr decoder_;
  ParserPtr parser_;
  SwrPtr resampler_;
  AVChannelLayout resamplerLayout_{};
  // -1 until a resampler has been built.
  int resamplerFormat_ = -1;
  int resamplerRate_ = 0;
  PacketPtr packet_;
  FramePtr frame_;

  std::vector<uint8_t> carry_;  // source bytes short of a whole block
  std::vector<uint8_t> out_;    // converted bytes not yet handed out
  // Counts every decoded frame, trimmed ones included.
  int64_t decodedFrames_ = 0;
  bool ended_ = false;
  // Reset by each Convert; together they decide ConvertError.
  int packetsDecoded_ = 0;
  int packetsFailed_ = 0;
};

}  // namespace

std::unique_ptr<Stream> Stream::Open(const WaveFormat& source, const WaveFormat& destination,
                                     Result* result, int64_t totalFrames) {
  Result ignored = Result::Ok;
  // status points at the caller's result or at a local, so every path can write it.
  Result& status = result != nullptr ? *result : ignored;
  // Only 8- or 16-bit PCM with 1 or 2 channels at a rate from 1 to 768000 Hz is accepted.
  if (!destination.IsPcm() ||
      (destination.bitsPerSample != 8 && destination.bitsPerSample != 16) ||
      destination.channels < 1 || destination.channels > 2 || destination.samplesPerSec == 0 ||
      destination.samplesPerSec > kMaxDestinationRate) {
    status = Result::NotSupported;
    return nullptr;
  }
  SourceDescription description;
  status = detail::Describe(source, &description);
  if (status != Result::Ok) return nullptr;
  // The destination's derived fields are what the conversion writes, whatever the caller
  // filled in.
  const WaveFormat pcm = WaveFormat::Pcm(destination.samplesPerSec, destination.channels,
                                         destination.bitsPerSample);
  auto stream = std::make_unique<FfmpegStream>(source, pcm, description, totalFrames);
  // Init must follow construction; on failure the stream is destroyed and status holds the reason.
  status = stream->Init();
  if (status != Result::Ok) return nullptr;
  return stream;
}

}  // namespace velmora::codec

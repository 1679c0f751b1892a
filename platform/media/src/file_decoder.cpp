/*
 * Decodes the best audio stream of a file with FFmpeg into interleaved signed 16-bit PCM at the
 * decoder's sample rate, with at most two channels. Open probes the file, chooses the stream,
 * opens the decoder and works out the length in frames. Read hands out frames from pending_, which
 * DecodeMore refills by reading packets, feeding the decoder and passing each decoded frame to
 * Deliver. Deliver converts through a converter that ResetConverter rebuilds whenever the frame's
 * format, rate or channel count changes. SeekToFrame moves the demuxer, flushes the decoder and
 * the converter, and sets skipUntilFrame_ so Deliver drops samples before the target; nextFrame_
 * counts frames handed out and, with endFrame_, cuts compressed WAV at its length.
 */
#include "file_decoder.h"

#include "mp3_length.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace velmora::media::detail {
namespace {

// Sources with more channels are downmixed by the converter; for example, 6 channels come out as
// 2.
constexpr uint16_t kMaxOutputChannels = 2;
// Matches the AV_SAMPLE_FMT_S16 output that ResetConverter asks for.
constexpr uint16_t kOutputBits = 16;
// Compressed streams are decoded from 1/10 s before a seek target.
constexpr int kPrerollDivisor = 10;
// A decoder that fails this often without a packet in between has given up.
constexpr int kMaxErrorsInARow = 64;

}  // namespace

FileDecoder::FileDecoder() = default;
FileDecoder::~FileDecoder() { Free(); }

// Each FFmpeg free call takes the pointer's address and sets it to null, so Free can run again
// from both Open and the destructor.
void FileDecoder::Free() {
  swr_free(&converter_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&decoder_);
  avformat_close_input(&format_context_);
}

// A failure part way through leaves whatever was already allocated until the next Open or the
// destructor frees it.
Result FileDecoder::Open(const std::string& path) {
  Free();
  if (avformat_open_input(&format_context_, path.c_str(), nullptr, nullptr) < 0) {
    return Result::NotSupported;
  }
  if (avformat_find_stream_info(format_context_, nullptr) < 0) return Result::NotSupported;
  const AVCodec* codec = nullptr;
  // Returns the stream index and stores the stream's decoder in codec.
  streamIndex_ = av_find_best_stream(format_context_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (streamIndex_ < 0 || codec == nullptr) return Result::NotSupported;
  // The demuxer skips packets of every other stream.
  for (unsigned i = 0; i < format_context_->nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex_) format_context_->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVStream* stream = format_context_->streams[streamIndex_];

  decoder_ = avcodec_alloc_context3(codec);
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (decoder_ == nullptr || packet_ == nullptr || frame_ == nullptr) return Result::NotSupported;
  if (avcodec_parameters_to_context(decoder_, stream->codecpar) < 0 ||
      avcodec_open2(decoder_, codec, nullptr) < 0) {
    return Result::NotSupported;
  }
  if (decoder_->sample_rate <= 0 || decoder_->ch_layout.nb_channels <= 0) {
    return Result::NotSupported;
  }
  format_.sampleRate = static_cast<uint32_t>(decoder_->sample_rate);
  // The output channel count is capped at kMaxOutputChannels.
  format_.channels = static_cast<uint16_t>(
      std::min<int>(decoder_->ch_layout.nb_channels, kMaxOutputChannels));
  format_.bitsPerSample = kOutputBits;

  const AVRational perFrame{1, decoder_->sample_rate};
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    // The stream duration is rescaled from its time base into sample frames; for example, 90000
    // ticks of 1/90000 s at 44100 Hz give 44100 frames.
    lengthFrames_ = av_rescale_q(stream->duration, stream->time_base, perFrame);
  } else if (format_context_->duration != AV_NOPTS_VALUE && format_context_->duration > 0) {
    // The container duration is in AV_TIME_BASE units (microseconds); 2000000 at 44100 Hz gives
    // 88200 frames.
    lengthFrames_ = av_rescale(format_context_->duration, decoder_->sample_rate, AV_TIME_BASE);
  } else {
    // 0 stands for an unknown length.
    lengthFrames_ = 0;
  }
  // A compressed WAV fills its last block; the fact chunk's count is where the sound ends.
  const bool plainSamples = av_get_exact_bits_per_sample(decoder_->codec_id) >= 8;
  // The cut applies only to the wav demuxer with a compressed codec and a known stream duration;
  // -1 means Read never cuts.
  endFrame_ = std::strcmp(format_context_->iformat->name, "wav") == 0 && !plainSamples &&
                      stream->duration != AV_NOPTS_VALUE && lengthFrames_ > 0
                  ? lengthFrames_
                  : -1;
  nextFrame_ = 0;
  // The demuxer counts whole frames; what plays is without the encoder delay and padding.
  if (decoder_->codec_id == AV_CODEC_ID_MP3) {
    const Mp3Length exact = ReadMp3Length(path);
    // The exact MP3 length replaces the estimate only when it was found and was counted at the
    // same sample rate.
    if (exact.frames > 0 && exact.sampleRate == format_.sampleRate) lengthFrames_ = exact.frames;
  }
  pending_.clear();
  pendingAt_ = 0;
  skipUntilFrame_ = -1;
  demuxerDone_ = decoderDone_ = false;
  return Result::Ok;
}

// frame is counted at format_.sampleRate. On failure the decoder keeps its old position and state.
bool FileDecoder::SeekToFrame(int64_t frame) {
  if (format_context_ == nullptr) return false;
  const AVStream* stream = format_context_->streams[streamIndex_];
  // Compressed frames lean on their predecessors (bit reservoir, overlapping
  // transforms): start decoding a little earlier and drop what comes before `frame`.
  const bool plainSamples = av_get_exact_bits_per_sample(decoder_->codec_id) >= 8;
  // At 44100 Hz the preroll is 4410 frames; a target of 1000 therefore seeks to frame 0 and skips
  // 1000 frames.
  const int64_t preroll = plainSamples ? 0 : decoder_->sample_rate / kPrerollDivisor;
  const int64_t seekFrame = std::max<int64_t>(frame - preroll, 0);
  int64_t target =
      av_rescale_q(seekFrame, AVRational{1, decoder_->sample_rate}, stream->time_base);
  if (stream->start_time != AV_NOPTS_VALUE) target += stream->start_time;
  // The limits INT64_MIN to target accept any seek point at or before target.
  if (avformat_seek_file(format_context_, streamIndex_, INT64_MIN, target, target, 0) < 0) {
    return false;
  }
  avcodec_flush_buffers(decoder_);
  // The old converter may still hold samples from the old position, so it is dropped and rebuilt
  // by the next Deliver.
  swr_free(&converter_);
  pending_.clear();
  pendingAt_ = 0;
  demuxerDone_ = decoderDone_ = false;
  skipUntilFrame_ = frame;
  // Setting nextFrame_ to the target keeps the endFrame_ cut measured from the right place.
  nextFrame_ = frame;
  return true;
}

size_t FileDecoder::Read(uint8_t* out, size_t frames) {
  if (endFrame_ >= 0) {
    // For example, with endFrame_ 1000, nextFrame_ 990 and 64 frames asked for, only 10 are read;
    // at or past the end, 0 are read.
    frames = static_cast<size_t>(std::clamp<int64_t>(endFrame_ - nextFrame_, 0,
                                                     static_cast<int64_t>(frames)));
  }
  const size_t got = ReadDecoded(out, frames);
  nextFrame_ += static_cast<int64_t>(got);
  return got;
}

size_t FileDecoder::ReadDecoded(uint8_t* out, size_t frames) {
  const size_t frameBytes = format_.BytesPerFrame();
  size_t got = 0;
  while (got < frames) {
    if (pendingAt_ < pending_.size()) {
      // Only whole frames are copied out of pending_.
      const size_t n = std::min(frames - got, (pending_.size() - pendingAt_) / frameBytes);
      std::memcpy(out + got * frameBytes, pending_.data() + pendingAt_, n * frameBytes);
      pendingAt_ += n * frameBytes;
      got += n;
      continue;
    }
    // pending_ is cleared only once it has been read to the end, so it never grows without bound.
    pending_.clear();
    pendingAt_ = 0;
    // DecodeMore can return true with nothing added (a frame skipped whole after a seek); the loop
    // then simply asks again.
    if (!DecodeMore()) break;
  }
  return got;
}

// Decodes until one frame has been delivered (it may convert to nothing); false at the end.
bool FileDecoder::DecodeMore() {
  if (decoder_ == nullptr || decoderDone_) return false;
  int errorsInARow = 0;
  for (;;) {
    // The decoder may still hold frames, so receiving comes before any new packet is read.
    const int received = avcodec_receive_frame(decoder_, frame_);
    if (received >= 0) {
      const bool ok = Deliver(frame_);
      av_frame_unref(frame_);
      return ok;
    }
    if (received == AVERROR_EOF) {
      decoderDone_ = true;
      if (converter_ != nullptr) {
        // With an input of 0, this asks how many samples the converter still holds.
        const int room = swr_get_out_samples(converter_, 0);
        if (room > 0) {
          pending_.resize(static_cast<size_t>(room) * format_.BytesPerFrame());
          uint8_t* target = pending_.data();
          const int made = swr_convert(converter_, &target, room, nullptr, 0);
          pending_.resize(static_cast<size_t>(std::max(made, 0)) * format_.BytesPerFrame());
        }
      }
      // True only when the converter's flush produced samples; the next call returns false because
      // decoderDone_ is set.
      return !pending_.empty();
    }
    if (received != AVERROR(EAGAIN)) {
      // A damaged packet: go on with the next, unless the decoder has stopped working.
      if (++errorsInARow > kMaxErrorsInARow) {
        decoderDone_ = true;
        return false;
      }
      continue;
    }
    if (demuxerDone_) {
      // The decoder wants input but the file has ended: drain it.
      if (avcodec_send_packet(decoder_, nullptr) < 0) decoderDone_ = true;
      if (decoderDone_) return false;
      continue;
    }
    const int read = av_read_frame(format_context_, packet_);
    // Any read failure, whether the end of the file or an error, is treated as the end of input.
    if (read < 0) {
      demuxerDone_ = true;
      avcodec_send_packet(decoder_, nullptr);
      continue;
    }
    if (packet_->stream_index == streamIndex_) {
      // A packet the decoder refuses is skipped, as players do.
      avcodec_send_packet(decoder_, packet_);
    }
    // Each packet is unreferenced so the next av_read_frame can reuse packet_.
    av_packet_unref(packet_);
  }
}

bool FileDecoder::ResetConverter() {
  swr_free(&converter_);
  AVChannelLayout inLayout{};
  // A layout without native order is replaced by the default layout for its channel count.
  if (frame_->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
    if (av_channel_layout_copy(&inLayout, &frame_->ch_layout) < 0) return false;
  } else {
    av_channel_layout_default(&inLayout, frame_->ch_layout.nb_channels);
  }
  AVChannelLayout outLayout{};
  av_channel_layout_default(&outLayout, format_.channels);
  // The output is interleaved S16 at format_.sampleRate; the input is whatever the current frame
  // carries.
  const int allocated = swr_alloc_set_opts2(
      &converter_, &outLayout, AV_SAMPLE_FMT_S16, static_cast<int>(format_.sampleRate),
      &inLayout, static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr);
  // Read before the layouts are uninitialised below.
  const int inChannels = inLayout.nb_channels;
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (allocated < 0 || converter_ == nullptr) return false;
  // Mono goes to both sides at full level, not at the -3 dB of a centre speaker.
  if (inChannels == 1 && format_.channels == 2) {
    const double bothSides[2] = {1.0, 1.0};
    // One input channel, so the matrix stride is 1, with two rows of 1.0.
    swr_set_matrix(converter_, bothSides, 1);
  }
  if (swr_init(converter_) < 0) {
    swr_free(&converter_);
    return false;
  }
  // These three values are the keys Deliver compares to decide when to rebuild the converter.
  converterFormat_ = frame_->format;
  converterRate_ = frame_->sample_rate;
  converterChannels_ = frame_->ch_layout.nb_channels;
  return true;
}

bool FileDecoder::Deliver(AVFrame* frame) {
  int64_t skip = 0;
  if (skipUntilFrame_ >= 0) {
    const AVStream* stream = format_context_->streams[streamIndex_];
    int64_t pts = frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
      if (stream->start_time != AV_NOPTS_VALUE) pts -= stream->start_time;
      const int64_t first =
          av_rescale_q(pts, stream->time_base, AVRational{1, frame->sample_rate});
      skip = std::clamp<int64_t>(skipUntilFrame_ - first, 0, frame->nb_samples);
    }
    // Frames without a time stamp are taken as they come after the seek.
    if (skip < frame->nb_samples) skipUntilFrame_ = -1;
  }
  const int frames = frame->nb_samples - static_cast<int>(skip);
  // A frame skipped entirely produces no output but is not an error.
  if (frames <= 0) return true;
  if (converter_ == nullptr || converterFormat_ != frame->format ||
      converterRate_ != frame->sample_rate ||
      converterChannels_ != frame->ch_layout.nb_channels) {
    if (!ResetConverter()) return false;
  }

  const int bytesPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
  const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) != 0;
  const int channels = frame->ch_layout.nb_channels;
  std::vector<const uint8_t*> input(planar ? channels : 1);
  for (size_t p = 0; p < input.size(); ++p) {
    // For planar input each channel pointer moves by skip samples; for interleaved input it moves
    // by skip whole frames. With S16 stereo interleaved and a skip of 100, the offset is 400
    // bytes.
    const int64_t offset = skip * bytesPerSample * (planar ? 1 : channels);
    input[p] = frame->extended_data[p] + offset;
  }
  // An upper bound on what this frame plus the converter's buffered samples can produce.
  const int room = swr_get_out_samples(converter_, frames);
  if (room < 0) return false;
  const size_t frameBytes = format_.BytesPerFrame();
  const size_t old = pending_.size();
  pending_.resize(old + static_cast<size_t>(room) * frameBytes);
  uint8_t* target = pending_.data() + old;
  const int made = swr_convert(converter_, &target, room, input.data(), frames);
  // The buffer grows by the upper bound before converting and shrinks to what was actually made;
  // an error leaves it unchanged.
  pending_.resize(old + static_cast<size_t>(std::max(made, 0)) * frameBytes);
  return made >= 0;
}

}  // namespace velmora::media::detail

/*
 * Decodes the best audio stream of any file FFmpeg can open into a 16-bit PCM WAV file, and
 * separately reads a file's tags, cover picture and length. In DecodeToWav, a Decoder reads
 * packets, decodes them and passes each frame through a resampler to interleaved 16-bit samples at
 * an MPEG-friendly rate with one or two channels. It hands those samples to an optional PcmSink
 * and to a WavWriter. The writer creates the file with a placeholder header, appends the samples
 * and rewrites the header with the final sizes in Finish. It deletes the file when destroyed
 * unfinished, and an empty WAV path runs the same pipeline without writing a file.
 */
#include "cli/audio_decoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "fileio/wav_header.h"

namespace velmora::cli {

namespace {

constexpr uint16_t kOutputBits = 16;
// The RIFF size fields are 32-bit, so the sample data may not exceed 0xFFFFFFFF minus the header
// bytes.
constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - fileio::kWavHeaderBytes;

std::string AvErrorText(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
}

// Deleters for unique_ptr. Each FFmpeg free function takes a pointer to the pointer, hence the
// local copy passed by address.
struct InputClose {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct SwrFree {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;

// The input opened with its best audio stream found.
struct OpenedInput {
  InputPtr context;
  // Stays -1 on any failure, and callers test this instead of the error text.
  int stream = -1;
  std::string error;
};

OpenedInput OpenInput(const std::string& path) {
  OpenedInput opened;
  AVFormatContext* context = nullptr;
  int result = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    opened.error = "unsupported format or unreadable file (" + AvErrorText(result) + ")";
    return opened;
  }
  // From here the context belongs to opened, so the early returns below still close the input.
  opened.context.reset(context);
  result = avformat_find_stream_info(context, nullptr);
  if (result < 0) {
    opened.error = "unsupported format (" + AvErrorText(result) + ")";
    return opened;
  }
  result = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (result < 0) {
    opened.error = "unsupported format: no audio stream found";
    return opened;
  }
  opened.stream = result;
  return opened;
}

std::string TagValue(const AVFormatContext* context, const AVStream* stream, const char* key) {
  // Containers keep tags either for the file (FLAC, MP3, M4A) or on the stream (Ogg).
  for (const AVDictionary* dictionary : {context->metadata, stream->metadata}) {
    const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0);
    // Empty values count as missing, so a blank file-level tag lets the stream's value through.
    if (entry && entry->value && *entry->value) return entry->value;
  }
  return {};
}

std::string YearOf(const std::string& date) {
  // "2019-05-01" and "2019" both give the year; anything else is kept as typed.
  return date.substr(0, 4);
}

// "3" with a separate total of 12 becomes "3/12"; "3/12" stays as it is.
std::string NumberOfTotal(const std::string& number, const std::vector<std::string>& totals) {
  // An empty number stays empty even when a total is known. Otherwise the first non-empty total in
  // the list is used.
  if (number.empty() || number.find('/') != std::string::npos) return number;
  for (const std::string& total : totals)
    if (!total.empty()) return number + "/" + total;
  return number;
}

// The first attached picture of the file (a FLAC PICTURE block, an MP4 covr atom, an
// ID3v2 APIC frame all come as such a stream), when it is a JPEG or PNG image.
InputPicture AttachedPictureOf(const AVFormatContext* context) {
  InputPicture picture;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    // Only attached-picture streams that carry data are considered. The first JPEG or PNG one is
    // used, and if there is none the picture stays empty.
    if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0) continue;
    const AVCodecID codec = stream->codecpar->codec_id;
    if (codec != AV_CODEC_ID_MJPEG && codec != AV_CODEC_ID_PNG) continue;
    picture.mimeType = codec == AV_CODEC_ID_PNG ? "image/png" : "image/jpeg";
    picture.data.assign(reinterpret_cast<const char*>(stream->attached_pic.data),
                        static_cast<std::size_t>(stream->attached_pic.size));
    break;
  }
  return picture;
}

// The header of the decoded WAV file holding `dataBytes`.
std::vector<uint8_t> WavHeader(int rate, int channels, uint32_t dataBytes) {
  const fileio::WavPcmFormat format{static_cast<uint16_t>(channels), static_cast<uint32_t>(rate),
                                    kOutputBits};
  // The RIFF size field counts everything after its own first 8 bytes, hence the header size minus
  // 8 plus the data.
  return fileio::PcmWavHeader(format, dataBytes + fileio::kWavHeaderBytes - 8, dataBytes);
}

// The WAV file being written: checked writes, sizes patched at the end, removed unless
// finished.
class WavWriter {
 public:
  // An empty path makes a writer that only counts bytes: Open, Append and Finish then succeed
  // without touching the disk.
  explicit WavWriter(std::string path) : path_(std::move(path)) {}
  ~WavWriter() {
    if (fd_ >= 0) ::close(fd_);
    // An unfinished file is removed, so every error path in DecodeToWav drops the partial WAV just
    // by returning.
    if (!finished_ && !path_.empty()) ::unlink(path_.c_str());
  }

  std::string Open(int rate, int channels) {
    rate_ = rate;
    channels_ = channels;
    if (path_.empty()) return {};
    // O_EXCL makes Open fail rather than overwrite an existing file, and mode 0600 leaves the file
    // to its owner only.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) return "cannot create the temporary WAV file: " + std::string(std::strerror(errno));
    // The header is first written with zero data bytes as a placeholder; Finish rewrites it in
    // place at offset 0.
    const auto header = WavHeader(rate, channels, 0);
    return WriteAll(header.data(), header.size());
  }

  std::string Append(const uint8_t* data, size_t bytes) {
    // The limit is checked before counting, so a rejected block leaves dataBytes_ unchanged. It
    // applies to counting-only writers too.
    if (dataBytes_ + bytes > kMaxWavData) return "the sound is too long for a WAV file";
    dataBytes_ += bytes;
    if (path_.empty()) return {};
    return WriteAll(data, bytes);
  }

  std::string Finish() {
    if (path_.empty()) {
      finished_ = true;
      return {};
    }
    // The cast is exact because Append never lets dataBytes_ pass kMaxWavData.
    const auto header = WavHeader(rate_, channels_, static_cast<uint32_t>(dataBytes_));
    if (::pwrite(fd_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
      return "cannot write the temporary WAV file: " + std::string(std::strerror(errno));
    // fd_ is cleared before close so the destructor never closes the descriptor a second time,
    // even when close fails.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return "cannot write the temporary WAV file: " + std::string(std::strerror(errno));
    finished_ = true;
    return {};
  }

 private:
  std::string WriteAll(const uint8_t* data, size_t bytes) {
    while (bytes > 0) {
      // write may store fewer bytes than asked, so the loop continues from where it stopped. It
      // retries on EINTR and treats a zero return as an error.
      const ssize_t written = ::write(fd_, data, bytes);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0)
        return "cannot write the temporary WAV file: " + std::string(std::strerror(errno));
      data += written;
      bytes -= static_cast<size_t>(written);
    }
    return {};
  }

  std::string path_;
  int fd_ = -1;
  int rate_ = 0;
  int channels_ = 0;
  uint64_t dataBytes_ = 0;
  bool finished_ = false;
};

// Decoder, resampler and writer for one input.
class Decoder {
 public:
  // The writer and the sink are held by reference and must outlive the Decoder; DecodeToWav
  // creates both before it.
  Decoder(OpenedInput input, WavWriter& writer, const PcmSink& pcm)
      : input_(std::move(input)), writer_(writer), pcm_(pcm) {}

  std::string Open() {
    const AVStream* stream = input_.context->streams[input_.stream];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return "unsupported format: no decoder for its audio";
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) return "out of memory";
    if (avcodec_parameters_to_context(decoder_.get(), stream->codecpar) < 0)
      return "unsupported format: bad stream parameters";
    const int result = avcodec_open2(decoder_.get(), codec, nullptr);
    if (result < 0) return "unsupported format: the decoder does not open (" + AvErrorText(result) + ")";
    if (decoder_->sample_rate <= 0 || decoder_->ch_layout.nb_channels <= 0)
      return "unsupported format: no sample rate or channel count";
    // Mono stays mono, and any layout with two or more channels is mixed to stereo by the
    // resampler.
    outChannels_ = decoder_->ch_layout.nb_channels == 1 ? 1 : 2;
    outRate_ = EncoderFriendlyRate(decoder_->sample_rate);
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) return "out of memory";
    // The writer is opened last, so no file is created for inputs whose decoder cannot be set up.
    return writer_.Open(outRate_, outChannels_);
  }

  // Reads, decodes and writes until the end; empty text on success.
  std::string Run(const std::atomic<bool>& cancel, const std::function<void(double)>& progress,
                  bool* cancelled) {
    AVFormatContext* context = input_.context.get();
    // Progress is the read position over the file size, running from 0 to about 1; it is never
    // reported when the size is unknown.
    const int64_t fileBytes = context->pb ? avio_size(context->pb) : -1;
    for (;;) {
      // Cancellation is checked once per packet. DecodeToWav ignores the returned text and reports
      // Cancelled instead.
      if (cancel.load()) {
        *cancelled = true;
        return "cancelled";
      }
      const int read = av_read_frame(context, packet_.get());
      if (read == AVERROR_EOF) break;
      if (read < 0) return "the file is damaged (" + AvErrorText(read) + ")";
      if (packet_->stream_index == input_.stream) {
        const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
        // Each packet is released right after sending so packet_ can be reused by the next
        // av_read_frame.
        av_packet_unref(packet_.get());
        // A damaged packet is skipped, as players do; a file with nothing decodable fails below.
        if (sent < 0 && sent != AVERROR(EAGAIN)) ++badPackets_;
        if (std::string error = Drain(); !error.empty()) return error;
      } else {
        // Packets of other streams, such as an attached picture, are dropped.
        av_packet_unref(packet_.get());
      }
      if (progress && fileBytes > 0) progress(static_cast<double>(avio_tell(context->pb)) / fileBytes);
    }
    // A null packet puts the decoder into draining mode, so the frames it still holds come out in
    // the Drain below. Convert(nullptr) then empties the resampler.
    avcodec_send_packet(decoder_.get(), nullptr);
    if (std::string error = Drain(); !error.empty()) return error;
    if (std::string error = Convert(nullptr); !error.empty()) return error;
    // framesWritten_ counts output frames after resampling. Zero with failed packets is reported
    // as damage, and zero without any as an empty stream.
    if (framesWritten_ == 0)
      return badPackets_ > 0 ? "the file is damaged: nothing in it decodes" : "the file holds no sound";
    return writer_.Finish();
  }

 private:
  std::string Drain() {
    for (;;) {
      const int result = avcodec_receive_frame(decoder_.get(), frame_.get());
      // EAGAIN means the decoder needs another packet and EOF means it is fully drained; both end
      // this round without error.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
      if (result < 0) {
        // Any other decode error counts as a bad packet and ends this round, and the next packet
        // is then tried.
        ++badPackets_;
        return {};
      }
      std::string error = Convert(frame_.get());
      av_frame_unref(frame_.get());
      if (!error.empty()) return error;
    }
  }

  std::string EnsureResampler(const AVFrame* frame) {
    const int format = frame->format;
    // The resampler is reused as long as the sample format, rate and channel layout stay the same.
    if (resampler_ && format == inFormat_ && frame->sample_rate == inRate_ &&
        av_channel_layout_compare(&frame->ch_layout, &inLayout_) == 0)
      return {};
    if (resampler_) {
      // A stream whose format changes midway: what the old resampler holds goes out first.
      if (std::string error = Convert(nullptr); !error.empty()) return error;
    }
    av_channel_layout_uninit(&inLayout_);
    // Frames with an unspecified channel order get the default layout for their channel count, so
    // the resampler can map the channels.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&inLayout_, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&inLayout_, &frame->ch_layout) < 0)
      return "out of memory";
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, outChannels_);
    SwrContext* swr = nullptr;
    // The output is interleaved signed 16-bit at outRate_, using the default layout for one or two
    // channels.
    int result = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, outRate_, &inLayout_,
                                     static_cast<AVSampleFormat>(format), frame->sample_rate, 0,
                                     nullptr);
    av_channel_layout_uninit(&outLayout);
    if (result >= 0) result = swr_init(swr);
    // swr goes to resampler_ even when setup failed, so it is freed either way.
    resampler_.reset(swr);
    if (result < 0) return "unsupported format: its sound cannot be converted (" + AvErrorText(result) + ")";
    inFormat_ = format;
    inRate_ = frame->sample_rate;
    return {};
  }

  // Converts one decoded frame, or flushes the resampler (frame nullptr).
  std::string Convert(const AVFrame* frame) {
    if (frame) {
      if (std::string error = EnsureResampler(frame); !error.empty()) return error;
    } else if (!resampler_) {
      return {};
    }
    const int inSamples = frame ? frame->nb_samples : 0;
    // swr_get_out_samples gives the most frames this call can return, including what the resampler
    // still buffers, and 32 more frames leave headroom. The buffer holds that many frames times
    // the channel count in 16-bit samples.
    const int capacity = swr_get_out_samples(resampler_.get(), inSamples) + 32;
    buffer_.resize(static_cast<size_t>(capacity) * static_cast<size_t>(outChannels_));
    uint8_t* out = reinterpret_cast<uint8_t*>(buffer_.data());
    const int made = swr_convert(resampler_.get(), &out, capacity,
                                 frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                 inSamples);
    if (made < 0) return "its sound cannot be converted (" + AvErrorText(made) + ")";
    framesWritten_ += made;
    // The sink sees each block as interleaved samples, counted in frames, before it is written.
    if (pcm_ && made > 0) pcm_(buffer_.data(), static_cast<size_t>(made), outChannels_, outRate_);
    // Bytes are frames times channels times 2, so 1000 stereo frames write 4000 bytes.
    return writer_.Append(out, static_cast<size_t>(made) * static_cast<size_t>(outChannels_) * 2);
  }

  OpenedInput input_;
  WavWriter& writer_;
  const PcmSink& pcm_;
  std::unique_ptr<AVCodecContext, CodecFree> decoder_;
  std::unique_ptr<SwrContext, SwrFree> resampler_;
  std::unique_ptr<AVPacket, PacketFree> packet_;
  std::unique_ptr<AVFrame, FrameFree> frame_;
  AVChannelLayout inLayout_{};
  int inFormat_ = -1;
  int inRate_ = 0;
  int outRate_ = 0;
  int outChannels_ = 2;
  int64_t framesWritten_ = 0;
  int badPackets_ = 0;
  std::vector<int16_t> buffer_;

 public:
  // inLayout_ may hold a custom layout copied from a frame, and only av_channel_layout_uninit
  // frees that.
  ~Decoder() { av_channel_layout_uninit(&inLayout_); }
};

}  // namespace

// Rates MP3 supports are kept as they are. Any other rate goes to 44100 when it is a multiple of
// 11025 and to 48000 otherwise, so 88200 gives 44100 while 96000 and 7000 give 48000.
int EncoderFriendlyRate(int sourceRate) {
  static constexpr std::array<int, 9> kMpegRates = {8000,  11025, 12000, 16000, 22050,
                                                    24000, 32000, 44100, 48000};
  for (const int rate : kMpegRates)
    if (rate == sourceRate) return rate;
  return sourceRate % 11025 == 0 ? 44100 : 48000;
}

ProbeResult ProbeAudioFile(const std::string& path) {
  ProbeResult probe;
  OpenedInput input = OpenInput(path);
  if (input.stream < 0) {
    probe.error = input.error;
    return probe;
  }
  const AVFormatContext* context = input.context.get();
  const AVStream* stream = context->streams[input.stream];
  // ok is set as soon as an audio stream is found, even though every tag may still be empty.
  probe.ok = true;
  probe.tags.title = TagValue(context, stream, "title");
  probe.tags.artist = TagValue(context, stream, "artist");
  // artist falls back to album_artist, and albumArtist below reads that tag on its own.
  if (probe.tags.artist.empty()) probe.tags.artist = TagValue(context, stream, "album_artist");
  probe.tags.album = TagValue(context, stream, "album");
  std::string date = TagValue(context, stream, "date");
  if (date.empty()) date = TagValue(context, stream, "year");
  probe.tags.year = YearOf(date);
  probe.tags.genre = TagValue(context, stream, "genre");
  probe.tags.comment = TagValue(context, stream, "comment");
  if (probe.tags.comment.empty()) probe.tags.comment = TagValue(context, stream, "description");
  probe.tags.albumArtist = TagValue(context, stream, "album_artist");
  probe.tags.composer = TagValue(context, stream, "composer");
  probe.tags.track = NumberOfTotal(TagValue(context, stream, "track"),
                                   {TagValue(context, stream, "tracktotal"), TagValue(context, stream, "totaltracks")});
  probe.tags.disc = NumberOfTotal(TagValue(context, stream, "disc"),
                                  {TagValue(context, stream, "disctotal"), TagValue(context, stream, "totaldiscs")});
  probe.picture = AttachedPictureOf(context);
  // The container duration is in AV_TIME_BASE units. The stream's own duration in its time_base is
  // the fallback, and with neither the length keeps its default.
  if (context->duration > 0) {
    probe.seconds = static_cast<double>(context->duration) / AV_TIME_BASE;
  } else if (stream->duration > 0) {
    probe.seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  }
  return probe;
}

DecodeResult DecodeToWav(const std::string& path, const std::string& wavPath,
                         const std::atomic<bool>& cancel,
                         const std::function<void(double)>& progress, const PcmSink& pcm) {
  DecodeResult result;
  OpenedInput input = OpenInput(path);
  if (input.stream < 0) {
    result.error = input.error;
    return result;
  }
  // writer is declared before decoder, so the decoder, which refers to it, is destroyed first, and
  // the writer then removes an unfinished file.
  WavWriter writer(wavPath);
  Decoder decoder(std::move(input), writer, pcm);
  if (std::string error = decoder.Open(); !error.empty()) {
    result.error = error;
    return result;
  }
  bool cancelled = false;
  std::string error = decoder.Run(cancel, progress, &cancelled);
  // Cancellation takes precedence over the error text. An error leaves outcome at its default,
  // with the text set.
  if (cancelled) {
    result.outcome = DecodeOutcome::Cancelled;
  } else if (error.empty()) {
    result.outcome = DecodeOutcome::Done;
  } else {
    result.error = error;
  }
  return result;
}

}  // namespace velmora::cli

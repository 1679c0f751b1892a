// MPEG audio decoding with libmpg123, reading from a file descriptor we own so the
// consumed bytes and the file size are ours to report.
#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "fileio/open.h"
#include "player/frame_source.h"

namespace velmora::mp3codec {
namespace {

constexpr int kSubbands = 32;

void InitMpg123Once() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

class MpegSource final : public FrameSource {
 public:
  MpegSource(mpg123_handle* handle, bool printErrors)
      : handle_(handle), printErrors_(printErrors) {}
  ~MpegSource() override {
    if (opened_) mpg123_close(handle_);
    mpg123_delete(handle_);
    if (fd_ >= 0) close(fd_);
  }
  MpegSource(const MpegSource&) = delete;
  MpegSource& operator=(const MpegSource&) = delete;

  OpenFailure Open(const std::string& path) {
    // Only a regular file; a FIFO or a device would block the open or never end.
    fd_ = fileio::OpenRegularFd(path).release();
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      Report(ErrorSource::kInput, MPG123_BAD_FILE, std::strerror(errno));
      return OpenFailure::kAttach;
    }
    totalBytes_ = static_cast<uint64_t>(info.st_size);
    if (mpg123_open_fd(handle_, fd_) != MPG123_OK) {
      Report(ErrorSource::kInput, mpg123_errcode(handle_), mpg123_strerror(handle_));
      return OpenFailure::kOpen;
    }
    opened_ = true;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) {
      Report(ErrorSource::kCodec, mpg123_errcode(handle_), mpg123_strerror(handle_));
      return OpenFailure::kOpen;
    }
    // Fix the output to the first frame's format: a file output's header and a sound
    // device are opened once, and later frames of another format are converted to it.
    mpg123_format_none(handle_);
    mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16);
    format_.sampleRate = static_cast<uint32_t>(rate);
    format_.channels = static_cast<uint16_t>(channels);
    return OpenFailure::kNone;
  }

  const StreamFormat& Format() const override { return format_; }

  int32_t DecodeFrame(std::vector<int16_t>* pcm) override {
    pcm->clear();
    for (;;) {
      off_t frameNumber = 0;
      unsigned char* audio = nullptr;
      size_t bytes = 0;
      const int result = mpg123_decode_frame(handle_, &frameNumber, &audio, &bytes);
      if (result == MPG123_NEW_FORMAT && bytes == 0) continue;
      if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
        pcm->resize(bytes / sizeof(int16_t));
        if (bytes != 0) std::memcpy(pcm->data(), audio, pcm->size() * sizeof(int16_t));
        return MP3_DECODER_OK;
      }
      if (result == MPG123_DONE) return MP3_DECODER_END_OF_STREAM;
      Report(ErrorSource::kCodec, mpg123_errcode(handle_), mpg123_strerror(handle_));
      return MP3_DECODER_DECODE_ERROR;
    }
  }

  uint64_t ConsumedBytes() const override {
    const off_t offset = mpg123_tell_stream(handle_);
    return offset < 0 ? 0 : static_cast<uint64_t>(offset);
  }
  uint64_t TotalBytes() const override { return totalBytes_; }

  double PositionFraction() const override {
    const off_t length = mpg123_length(handle_);
    const off_t position = mpg123_tell(handle_);
    if (length <= 0 || position <= 0) return 0.0;
    return std::min(1.0, static_cast<double>(position) / static_cast<double>(length));
  }

  int32_t DurationMs() const override {
    const off_t length = mpg123_length(handle_);
    if (length <= 0 || format_.sampleRate == 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(length) * 1000 / format_.sampleRate);
  }

  int32_t SeekFraction(double fraction) override {
    fraction = std::clamp(fraction, 0.0, 1.0);
    const off_t length = mpg123_length(handle_);
    const off_t target = length > 0 ? static_cast<off_t>(fraction * static_cast<double>(length)) : 0;
    if (mpg123_seek(handle_, target, SEEK_SET) < 0) {
      Report(ErrorSource::kInput, mpg123_errcode(handle_), mpg123_strerror(handle_));
      return MP3_DECODER_INPUT_ERROR;
    }
    return MP3_DECODER_OK;
  }

  void SetEqualizer(const int8_t* bands) override {
    if (bands == nullptr) {
      mpg123_reset_eq(handle_);
      return;
    }
    for (int band = 0; band < kSubbands; ++band) {
      mpg123_eq2(handle_, MPG123_LEFT, band, EqualizerFactor(bands[band]));
      mpg123_eq2(handle_, MPG123_RIGHT, band, EqualizerFactor(bands[kSubbands + band]));
    }
  }

 private:
  void Report(ErrorSource source, int code, const char* detail) {
    if (!printErrors_) return;
    const std::string text = mpg123_plain_strerror(code);
    // The detail is worth printing only when it says more than the code's text.
    const std::string more = detail != nullptr && text != detail ? detail : "";
    PrintDecoderError(source, code, text, more);
  }

  mpg123_handle* handle_;
  bool printErrors_;
  bool opened_ = false;
  int fd_ = -1;
  uint64_t totalBytes_ = 0;
  StreamFormat format_;
};

}  // namespace

void PrintDecoderError(ErrorSource source, int32_t code, const std::string& text,
                       const std::string& detail) {
  std::string line = "XAUDIO: error, source=" + std::to_string(static_cast<int32_t>(source)) +
                     ", code=" + std::to_string(code) + ", " + text;
  if (!detail.empty()) line += "(" + detail + ")";
  line += "\n";
  std::fputs(line.c_str(), stderr);
}

double EqualizerFactor(int8_t value) {
  return value >= 0 ? 1.0 + value / 32.0 : 1.0 / (1.0 - value / 32.0);
}

OpenedSource OpenMpegSource(const std::string& path, const SourceOptions& options) {
  const bool printErrors = options.printErrors;
  InitMpg123Once();
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) {
    if (printErrors) PrintDecoderError(ErrorSource::kCodec, error, mpg123_plain_strerror(error), "");
    return {nullptr, OpenFailure::kCreate};
  }
  auto source = std::make_unique<MpegSource>(handle, printErrors);
  // Our own error lines replace the library's; frames are kept whole (no gapless trim),
  // and every rate is accepted as 16-bit mono or stereo until the first frame fixes it.
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) {
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  const OpenFailure failure = source->Open(path);
  if (failure != OpenFailure::kNone) return {nullptr, failure};
  // Only once the file has shown a frame, so a file that is no MPEG audio fails fast.
  if (options.skipDamage) mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0.0);
  return {std::move(source), OpenFailure::kNone};
}

}  // namespace velmora::mp3codec

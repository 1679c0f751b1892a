// PCM WAV files for the player: the RIFF chunks are walked to the format and the data,
// and the samples are handed on as 16-bit.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fileio/bytes.h"
#include "fileio/open.h"
#include "fileio/riff.h"
#include "fileio/write.h"
#include "player/frame_source.h"

namespace velmora::mp3codec {
namespace {

// For stereo 16-bit input, 1152 frames make 4608 bytes, one output buffer.
constexpr uint32_t kFramesPerDecode = 1152;
constexpr uint16_t kFormatPcm = 1;
// The extensible format names its real tag in the first two bytes of its sub-format field, 24
// bytes into the fmt body.
constexpr uint16_t kFormatExtensible = 0xFFFE;

struct PcmLayout {
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;
  uint16_t blockAlign = 0;
  uint64_t dataOffset = 0;
  uint64_t dataBytes = 0;
};

// Walks the chunks; false when the file is not a RIFF WAVE file with PCM we can play.
bool ReadLayout(std::FILE* file, uint64_t fileSize, PcmLayout* layout) {
  // The walker reads through the descriptor of the same FILE by offset, so the stream's own
  // position does not matter here.
  const int fd = fileno(file);
  fileio::RiffWalker walker = fileio::RiffWalker::OverFile(fd);
  std::array<char, 4> form{};
  if (!walker.ReadRiffHeader(&form, nullptr) || std::memcmp(form.data(), "WAVE", 4) != 0) {
    return false;
  }
  bool haveFormat = false;
  fileio::RiffChunk chunk;
  while (walker.Next(&chunk)) {
    if (chunk.Is("fmt ")) {
      uint8_t fmt[40] = {};
      // At most 40 bytes are read; a fmt chunk under 16 bytes cannot hold the fields below and is
      // rejected.
      const size_t want = std::min<size_t>(chunk.size, sizeof fmt);
      if (chunk.size < 16 ||
          !fileio::ReadAllAt(fd, fmt, want, static_cast<long long>(chunk.bodyOffset))) {
        return false;
      }
      uint16_t tag = fileio::ReadLe16(fmt);
      if (tag == kFormatExtensible && chunk.size >= 26) tag = fileio::ReadLe16(fmt + 24);  // sub-format GUID
      if (tag != kFormatPcm) return false;
      layout->channels = fileio::ReadLe16(fmt + 2);
      layout->sampleRate = fileio::ReadLe32(fmt + 4);
      layout->blockAlign = fileio::ReadLe16(fmt + 12);
      layout->bitsPerSample = fileio::ReadLe16(fmt + 14);
      haveFormat = true;
    } else if (chunk.Is("data")) {
      // A data chunk before any fmt chunk, or one starting past the end of the file, makes the
      // file unplayable as WAV.
      if (!haveFormat || chunk.bodyOffset > fileSize) return false;
      layout->dataOffset = chunk.bodyOffset;
      // A truncated file keeps what exists: a chunk claiming 1,000,000 bytes with its body at 44
      // in a 500,044-byte file gives 500,000.
      layout->dataBytes = std::min<uint64_t>(chunk.size, fileSize - chunk.bodyOffset);
      return true;
    }
  }
  // No data chunk found: not playable as WAV.
  return false;
}

bool Playable(const PcmLayout& layout) {
  const uint16_t bits = layout.bitsPerSample;
  return (layout.channels == 1 || layout.channels == 2) && layout.sampleRate != 0 &&
         (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
         layout.blockAlign == layout.channels * bits / 8;
}

class WavSource final : public FrameSource {
 public:
  WavSource(fileio::StdioFile file, const PcmLayout& layout, uint64_t fileSize)
      : file_(std::move(file)), layout_(layout), fileSize_(fileSize),
        totalFrames_(layout.dataBytes / layout.blockAlign) {
    format_.sampleRate = layout.sampleRate;
    format_.channels = layout.channels;
  }

  const StreamFormat& Format() const override { return format_; }

  int32_t DecodeFrame(std::vector<int16_t>* pcm) override {
    pcm->clear();
    if (frame_ >= totalFrames_) return MP3_DECODER_END_OF_STREAM;
    // The last call may return fewer frames, e.g. 100 of a remaining 100.
    const uint64_t frames = std::min<uint64_t>(kFramesPerDecode, totalFrames_ - frame_);
    raw_.resize(frames * layout_.blockAlign);
    // Each call seeks to the absolute offset of frame_, so SeekFraction only has to move frame_.
    if (std::fseek(file_.get(), static_cast<long>(layout_.dataOffset + frame_ * layout_.blockAlign),
                   SEEK_SET) != 0 ||
        std::fread(raw_.data(), 1, raw_.size(), file_.get()) != raw_.size()) {
      return MP3_DECODER_INPUT_ERROR;
    }
    const uint32_t bytesPerSample = layout_.bitsPerSample / 8u;
    pcm->resize(raw_.size() / bytesPerSample);
    for (size_t i = 0; i < pcm->size(); ++i) {
      const uint8_t* p = raw_.data() + i * bytesPerSample;
      // Keep the most significant 16 bits; 8-bit samples are unsigned.
      (*pcm)[i] = bytesPerSample == 1 ? static_cast<int16_t>((p[0] - 128) * 256)
                                      : static_cast<int16_t>(fileio::ReadLe16(p + bytesPerSample - 2));
    }
    frame_ += frames;
    return MP3_DECODER_OK;
  }

  // Counts the header bytes before the data as consumed.
  uint64_t ConsumedBytes() const override { return layout_.dataOffset + frame_ * layout_.blockAlign; }
  uint64_t TotalBytes() const override { return fileSize_; }

  double PositionFraction() const override {
    return totalFrames_ == 0 ? 0.0 : static_cast<double>(frame_) / static_cast<double>(totalFrames_);
  }

  int32_t DurationMs() const override {
    // 441,000 frames at 44,100 Hz give 10,000 ms; Playable guarantees a nonzero rate.
    return static_cast<int32_t>(totalFrames_ * 1000 / layout_.sampleRate);
  }

  int32_t SeekFraction(double fraction) override {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // 0.5 of 1001 frames moves to frame 500; 1.0 moves to the end, so the next decode reports end
    // of stream.
    frame_ = std::min(totalFrames_, static_cast<uint64_t>(fraction * static_cast<double>(totalFrames_)));
    return MP3_DECODER_OK;
  }

  // PCM has no subbands, so equaliser gains are ignored.
  void SetEqualizer(const int8_t*) override {}

 private:
  fileio::StdioFile file_;
  PcmLayout layout_;
  uint64_t fileSize_;
  uint64_t totalFrames_;
  uint64_t frame_ = 0;
  StreamFormat format_;
  std::vector<uint8_t> raw_;
};

}  // namespace

OpenedSource OpenPlayableSource(const std::string& path, const SourceOptions& options) {
  // Only a regular file; a FIFO or a device would block the open or never end.
  fileio::StdioFile file = fileio::OpenRegularFile(path);
  if (!file) {
    if (options.printErrors) PrintDecoderError(ErrorSource::kInput, errno, "cannot open input", std::strerror(errno));
    return {nullptr, OpenFailure::kAttach};
  }
  char magic[4] = {};
  const bool riff = std::fread(magic, 1, sizeof magic, file.get()) == sizeof magic &&
                    std::memcmp(magic, "RIFF", 4) == 0;
  // Anything not starting with RIFF is opened again by path as MPEG audio; this FILE closes as it
  // goes out of scope.
  if (!riff) return OpenMpegSource(path, options);

  std::fseek(file.get(), 0, SEEK_END);
  // The file size comes from the end position; an empty file or a failed ftell falls through to
  // MPEG decoding.
  const long end = std::ftell(file.get());
  std::rewind(file.get());
  PcmLayout layout;
  // A RIFF file that is not PCM we play may still wrap MPEG audio frames.
  if (end <= 0 || !ReadLayout(file.get(), static_cast<uint64_t>(end), &layout) || !Playable(layout)) {
    return OpenMpegSource(path, options);
  }
  // The FILE handle moves into the source, which then owns it until the source is destroyed.
  return {std::make_unique<WavSource>(std::move(file), layout, static_cast<uint64_t>(end)),
          OpenFailure::kNone};
}

}  // namespace velmora::mp3codec

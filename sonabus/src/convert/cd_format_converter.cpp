#include "convert/cd_format_converter.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "convert/wave_source.h"
#include "core/cd_format.h"
#include "dsp/band_filter.h"
#include "fileio/replace.h"
#include "fileio/write.h"
#include "fileio/wav_header.h"
#include "velmora/codec.h"

namespace velmora::sonabus {

namespace codec = velmora::codec;

namespace {

constexpr double kCdHalfRate = kSampleRate / 2.0;
// The most converted bytes one call of the format conversion may produce: a source block
// is converted in as many pieces as keep within it, so memory stays bounded whatever
// the source's rate and format.
constexpr size_t kLargestTargetPiece = size_t{1} << 20;

// The two channels' anti-image filters: unity gain from 0 Hz to the source's half rate,
// no direct path. Only used when up-sampling.
class AntiImageFilter {
 public:
  explicit AntiImageFilter(uint32_t sourceRate) : active_(sourceRate < kSampleRate) {
    if (!active_) return;
    const uint32_t bandwidth = sourceRate / 2;
    const uint32_t centre = sourceRate / 4;
    for (BandFilter* f : {&left_, &right_}) {
      f->ClearCoefficients();
      f->AddBand(100, bandwidth, centre, kCdHalfRate, 0);
    }
  }

  void Process(uint8_t* frames, size_t bytes) {
    if (!active_) return;
    const size_t count = bytes / kBytesPerFrame;
    left_.Process(frames, count, kBytesPerFrame);
    right_.Process(frames + 2, count, kBytesPerFrame);
  }

 private:
  bool active_;
  BandFilter left_;
  BandFilter right_;
};

// One conversion: the source, the codec stream, the blocks, the filters and the output.
class Conversion {
 public:
  bool Open(const char* source, const char* target) {
    if (!source_.Open(source, CdFormatConverter::kMaxFormatBytes)) return false;
    codec::WaveFormat format;
    if (codec::WaveFormat::Parse(source_.format().data(), source_.format().size(), &format) !=
        codec::Result::Ok)
      return false;
    stream_ = codec::Stream::Open(format,
                                  codec::WaveFormat::Pcm(kSampleRate, kChannels, kBitsPerSample),
                                  nullptr, source_.factFrames());
    if (!stream_) return false;
    filter_ = std::make_unique<AntiImageFilter>(format.samplesPerSec);
    pieceBytes_ = CdFormatConverter::kSourceBlockBytes;
    while (pieceBytes_ > 1 && stream_->DestinationSize(pieceBytes_) > kLargestTargetPiece) {
      pieceBytes_ /= 2;
    }
    sourceBlock_.resize(pieceBytes_);
    targetBlock_.resize(stream_->DestinationSize(pieceBytes_));
    // Converting onto the source itself needs nothing special: the temporary replaces
    // it only once complete, and the source stays open until then.
    return output_.Open(target) &&
           fileio::WritePcmWavHeader(output_.file(), fileio::kCdWavFormat, 0, 0);
  }

  // Converts `bytes` source bytes from `at` and writes what comes out, in pieces: the
  // start flag goes with the first, the end flag with the last.
  bool Block(uint64_t at, uint32_t bytes, uint32_t flags) {
    uint32_t done = 0;
    do {
      const uint32_t piece = std::min(pieceBytes_, bytes - done);
      const uint32_t pieceFlags = (done == 0 ? flags & codec::kConvertStart : 0) |
                                  (done + piece == bytes ? flags & codec::kConvertEnd : 0);
      if (!Piece(at + done, piece, pieceFlags)) return false;
      done += piece;
    } while (done < bytes);
    return true;
  }

  bool Finish() {
    const uint64_t size = fileio::kWavHeaderBytes + written_;
    return size <= UINT32_MAX &&
           fileio::WriteWavSizes(output_.file(), static_cast<uint32_t>(size - 8),
                                 static_cast<uint32_t>(written_)) &&
           output_.Commit();
  }

  uint32_t dataSize() const { return source_.dataSize(); }

 private:
  bool Piece(uint64_t at, uint32_t bytes, uint32_t flags) {
    if (bytes > 0 && !source_.ReadData(at, sourceBlock_.data(), bytes)) return false;
    size_t produced = 0;
    const size_t capacity = stream_->DestinationSize(bytes);
    if (targetBlock_.size() < capacity) targetBlock_.resize(capacity);
    if (stream_->Convert(sourceBlock_.data(), bytes, flags | codec::kConvertBlockAlign,
                         targetBlock_.data(), &produced) != codec::Result::Ok)
      return false;
    filter_->Process(targetBlock_.data(), produced);
    written_ += produced;
    return fileio::WriteAll(output_.file(), targetBlock_.data(), produced);
  }

  WaveSource source_;
  std::unique_ptr<codec::Stream> stream_;
  std::unique_ptr<AntiImageFilter> filter_;
  std::vector<uint8_t> sourceBlock_;
  std::vector<uint8_t> targetBlock_;
  fileio::ReplacementFile output_;  // removed unless committed
  uint64_t written_ = 0;
  uint32_t pieceBytes_ = 0;
};

}  // namespace

bool CdFormatConverter::Convert(const char* source, const char* target,
                                ProgressCallback callback) {
  if (!source || !target) return false;
  try {
    Conversion conversion;
    if (!conversion.Open(source, target)) return false;
    const uint32_t size = conversion.dataSize();
    // A file of one block is converted in one call, which also flushes the stream.
    if (size <= kSourceBlockBytes)
      return conversion.Block(0, size, codec::kConvertStart | codec::kConvertEnd) &&
             conversion.Finish();
    if (!conversion.Block(0, kSourceBlockBytes, codec::kConvertStart)) return false;
    uint64_t done = kSourceBlockBytes;
    while (size - done >= kSourceBlockBytes) {
      if (callback && callback(static_cast<int32_t>(done)) != 0) return false;
      if (!conversion.Block(done, kSourceBlockBytes, 0)) return false;
      done += kSourceBlockBytes;
    }
    return conversion.Block(done, static_cast<uint32_t>(size - done), codec::kConvertEnd) &&
           conversion.Finish();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace velmora::sonabus

#include "encode/encode_job.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "encode/xing_header.h"
#include "fileio/open.h"
#include "fileio/write.h"

namespace velmora::mp3codec {
namespace {

constexpr uint32_t kFullRate = 44100;
constexpr int32_t kHighBitRate = 160;  // kbps above which a low-rate source is resampled
constexpr int kVbrScaleSteps = 9;
// The largest MPEG audio frame is 1441 bytes; the header frame fits easily.
constexpr size_t kHeaderFrameBytes = 4096;
// The encoder's documented worst case: 1.25 bytes per sample plus 7200.
size_t EncoderBufferBytes(size_t samplesPerChannel) {
  return samplesPerChannel + samplesPerChannel / 4 + 7200;
}

}  // namespace

EncodeJob& TheEncodeJob() {
  static EncodeJob job;
  return job;
}

EncodeJob::~EncodeJob() { Release(); }

int32_t EncodeJob::ConfigureEncoder(lame_global_flags* gf, const Mp3EncodeParams& params,
                                    uint16_t channels, uint32_t inputRate) {
  MPEG_mode mode = STEREO;
  switch (params.stereoMode) {
    case 0: mode = STEREO; break;
    case 1: mode = JOINT_STEREO; break;
    case 2:
      mode = JOINT_STEREO;
      lame_set_force_ms(gf, 1);
      break;
    case 3: mode = MONO; break;
    default: return MP3_ENCODE_BAD_STEREO_MODE;
  }
  lame_set_mode(gf, mode);
  // The encoder takes one or two channels; it refuses others here, not at its set-up.
  channelsRejected_ = lame_set_num_channels(gf, channels) != 0;
  lame_set_in_samplerate(gf, static_cast<int>(inputRate));
  lame_set_quality(gf, params.quality);
  lame_set_brate(gf, params.bitRate);
  lame_set_copyright(gf, params.copyright != 0);
  lame_set_original(gf, params.original != 0);
  lame_set_error_protection(gf, params.crc != 0);
  lame_set_extension(gf, params.privateBit != 0);
  if (params.bitRate == params.maxBitRate) {
    lame_set_VBR(gf, vbr_off);
    writeVbrHeader_ = false;
  } else {
    lame_set_VBR(gf, vbr_rh);
    lame_set_VBR_q(gf, params.vbrQuality);
    lame_set_VBR_min_bitrate_kbps(gf, params.bitRate);
    if (params.maxBitRate > 0) lame_set_VBR_max_bitrate_kbps(gf, params.maxBitRate);
    writeVbrHeader_ = params.writeVbrHeader == 1;
    vbrScale_ = params.vbrQuality * 100 / kVbrScaleSteps;
  }
  // Without this the encoder reserves a header frame even when none is wanted.
  lame_set_bWriteVbrTag(gf, writeVbrHeader_ ? 1 : 0);
  return MP3_ENCODE_OK;
}

int32_t EncodeJob::Init(const std::string& sourcePath, const std::string& targetPath,
                        const Mp3EncodeParams& params) {
  const std::lock_guard<std::mutex> lock(control_);
  return InitLocked(sourcePath, targetPath, params);
}

int32_t EncodeJob::InitLocked(const std::string& sourcePath, const std::string& targetPath,
                              const Mp3EncodeParams& params) {
  ReleaseLocked();
  if (const int32_t code = OpenWaveSource(sourcePath, &source_); code != MP3_ENCODE_OK) return code;
  const WaveFormatInfo format = source_.FormatInfo();
  // A data chunk that claims more than the file holds cannot be encoded whole: refused
  // here rather than by the worker.
  if (source_.dataSize > source_.availableBytes) return MP3_ENCODE_HEADER_TOO_SHORT;

  lame_.reset(lame_init());
  if (!lame_) return MP3_ENCODE_SETTINGS_REJECTED;

  // Below 16 bits: two stages at the file's rate. A low rate at a high bit rate: two
  // stages with resampling to 44100 Hz. Otherwise one stage at the file's rate.
  ConversionChain::Stages stages = ConversionChain::Stages::One;
  uint32_t stage2Rate = 0;
  uint32_t inputRate = format.nSamplesPerSec;
  if (format.wBitsPerSample < 16) {
    stages = ConversionChain::Stages::Two;
  } else if (format.nSamplesPerSec < kFullRate && params.bitRate > kHighBitRate) {
    stages = ConversionChain::Stages::Two;
    stage2Rate = kFullRate;
    inputRate = kFullRate;
  }
  if (const int32_t code = ConfigureEncoder(lame_.get(), params, format.nChannels, inputRate);
      code != MP3_ENCODE_OK) {
    return code;
  }

  appendTag_ = std::memcmp(params.tag.tagId, "TAG", 3) == 0;
  if (appendTag_) tag_ = params.tag;

  if (channelsRejected_ || lame_init_params(lame_.get()) != 0) return MP3_ENCODE_SETTINGS_REJECTED;

  try {
    inputBlock_.assign(kBlockBytes, 0);
  } catch (const std::bad_alloc&) {
    return MP3_ENCODE_NO_CONVERSION_BUFFER;
  }
  if (const int32_t code = chain_.Open(source_.format, stages, stage2Rate, kBlockBytes);
      code != MP3_ENCODE_OK) {
    return code;
  }
  try {
    output_.assign(EncoderBufferBytes(chain_.LargestOutput() / 2), 0);
  } catch (const std::bad_alloc&) {
    return MP3_ENCODE_NO_CONVERSION_BUFFER;
  }
  if (const int32_t code = TryFirstBlock(params, stages, stage2Rate, inputRate);
      code != MP3_ENCODE_OK) {
    return code;
  }

  // The source is never its own target, under any name.
  if (fileio::SameFile(sourcePath, targetPath)) return MP3_ENCODE_TARGET_NOT_CREATED;
  // Only a regular file (a FIFO would block the open, a device takes nothing).
  target_ = fileio::CreateRegularFile(targetPath);
  if (!target_) return MP3_ENCODE_TARGET_NOT_CREATED;
  ready_ = true;
  return MP3_ENCODE_OK;
}

int32_t EncodeJob::TryFirstBlock(const Mp3EncodeParams& params, ConversionChain::Stages stages,
                                 uint32_t stage2Rate, uint32_t inputRate) {
  if (source_.dataSize == 0) return MP3_ENCODE_OK;  // nothing to convert: the encoder only flushes
  const size_t bytes = std::min<size_t>(kBlockBytes, source_.dataSize);
  std::vector<uint8_t> block(bytes);
  const long long at = ftello(source_.file.get());
  if (at < 0 || !fileio::ReadAllAt(fileno(source_.file.get()), block.data(), bytes, at)) {
    return MP3_ENCODE_HEADER_TOO_SHORT;
  }
  ConversionChain trial;
  if (const int32_t code = trial.Open(source_.format, stages, stage2Rate, kBlockBytes);
      code != MP3_ENCODE_OK) {
    return code;
  }
  const uint32_t flags = velmora::codec::kConvertBlockAlign | velmora::codec::kConvertStart |
                         (source_.dataSize <= kBlockBytes ? velmora::codec::kConvertEnd : 0);
  int16_t* pcm = nullptr;
  size_t pcmBytes = 0;
  if (!trial.Convert(block.data(), bytes, flags, &pcm, &pcmBytes)) return MP3_ENCODE_NO_CONVERTER;
  LamePtr encoder(lame_init());
  if (!encoder) return MP3_ENCODE_SETTINGS_REJECTED;
  channelsRejected_ = false;
  const uint16_t sourceChannels = source_.FormatInfo().nChannels;
  if (ConfigureEncoder(encoder.get(), params, sourceChannels, inputRate) != MP3_ENCODE_OK ||
      channelsRejected_ || lame_init_params(encoder.get()) != 0) {
    return MP3_ENCODE_SETTINGS_REJECTED;
  }
  const uint16_t channels = trial.Channels();
  if (channels == 0) return MP3_ENCODE_SETTINGS_REJECTED;
  const int samples = static_cast<int>(pcmBytes / 2 / channels);
  std::vector<uint8_t> out(EncoderBufferBytes(static_cast<size_t>(samples)) + 7200);
  const int capacity = static_cast<int>(out.size());
  const int encoded =
      channels == 1
          ? lame_encode_buffer(encoder.get(), pcm, pcm, samples, out.data(), capacity)
          : lame_encode_buffer_interleaved(encoder.get(), pcm, samples, out.data(), capacity);
  if (encoded < 0) return MP3_ENCODE_SETTINGS_REJECTED;
  return lame_encode_flush(encoder.get(), out.data(), capacity) < 0 ? MP3_ENCODE_SETTINGS_REJECTED
                                                                    : MP3_ENCODE_OK;
}

void EncodeJob::Start() {
  const std::lock_guard<std::mutex> lock(control_);
  // A second start while the worker runs must not wait for it.
  if (running_ == 1) return;
  if (worker_.joinable()) worker_.join();
  if (!ready_) return;
  ready_ = false;
  // Marked running here, so a poll right after the start never reads the last job's end.
  blockTotal_ = static_cast<int32_t>(source_.dataSize / kBlockBytes);
  blockCounter_ = 1;
  stopRequested_ = 0;
  finished_ = 0;
  running_ = 1;
  try {
    // A lambda keeps the thread's state type inside the library (no exported typeinfo).
    worker_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    running_ = 0;
  }
}

int32_t EncodeJob::Status() const {
  if (finished_ == 1) return MP3_ENCODE_STATUS_FINISHED;
  if (running_ == 0) return MP3_ENCODE_STATUS_NOT_RUNNING;
  // With no whole block the remainder is the only block in work.
  const int64_t total = blockTotal_ > 0 ? blockTotal_.load() : 1;
  return static_cast<int32_t>(int64_t{blockCounter_} * 100 / total);
}

void EncodeJob::Release() {
  const std::lock_guard<std::mutex> lock(control_);
  ReleaseLocked();
}

void EncodeJob::ReleaseLocked() {
  if (worker_.joinable()) {
    if (running_ == 1) stopRequested_ = 1;
    worker_.join();
  }
  ready_ = false;
  source_ = WaveSource{};
  target_.reset();
  chain_.Close();
  lame_.reset();
  inputBlock_ = {};
  output_ = {};
  appendTag_ = false;
  writeVbrHeader_ = false;
}

bool EncodeJob::WriteOutput(int bytes) {
  if (bytes < 0) return false;
  const auto size = static_cast<size_t>(bytes);
  return fileio::WriteAll(target_.get(), output_.data(), size);
}

bool EncodeJob::EncodeBlock(size_t bytes, uint32_t flags) {
  if (std::fread(inputBlock_.data(), 1, bytes, source_.file.get()) != bytes) return false;
  int16_t* pcm = nullptr;
  size_t pcmBytes = 0;
  if (!chain_.Convert(inputBlock_.data(), bytes, flags, &pcm, &pcmBytes)) return false;
  const uint16_t channels = chain_.Channels();
  const int samples = static_cast<int>(pcmBytes / 2 / channels);
  const int capacity = static_cast<int>(output_.size());
  // The interleaved call always reads two channels, so a mono block goes in as both.
  const int encoded =
      channels == 1
          ? lame_encode_buffer(lame_.get(), pcm, pcm, samples, output_.data(), capacity)
          : lame_encode_buffer_interleaved(lame_.get(), pcm, samples, output_.data(), capacity);
  return WriteOutput(encoded);
}

bool EncodeJob::WriteVbrHeader() {
  std::FILE* target = target_.get();
  if (std::fflush(target) != 0) return false;
  std::vector<uint8_t> frame(kHeaderFrameBytes);
  const size_t size = lame_get_lametag_frame(lame_.get(), frame.data(), frame.size());
  if (size == 0 || size > frame.size()) return false;
  SetVbrScale(frame.data(), size, vbrScale_);
  return std::fseek(target, 0, SEEK_SET) == 0 && fileio::WriteAll(target, frame.data(), size) &&
         std::fflush(target) == 0;
}

bool EncodeJob::Finish() {
  if (!WriteOutput(lame_encode_flush(lame_.get(), output_.data(),
                                     static_cast<int>(output_.size())))) {
    return false;
  }
  if (appendTag_) {
    if (std::fseek(target_.get(), 0, SEEK_END) != 0 ||
        !fileio::WriteAll(target_.get(), &tag_, sizeof tag_)) {
      return false;
    }
  }
  if (writeVbrHeader_ && !WriteVbrHeader()) return false;
  lame_.reset();
  // The file stays open until the job is released, but its bytes must be on disk now:
  // a write that fails only at the flush is a failed job.
  return std::fflush(target_.get()) == 0 && std::ferror(target_.get()) == 0;
}

void EncodeJob::Work() {
  const int32_t total = blockTotal_;
  bool ok = true;
  for (; ok && blockCounter_ <= total; ++blockCounter_) {
    if (stopRequested_ == 1) {
      running_ = 0;
      return;
    }
    // The last block ends the conversion (and flushes a resampler) whatever its size.
    const bool last = blockCounter_ == total && source_.dataSize % kBlockBytes == 0;
    const uint32_t flags = velmora::codec::kConvertBlockAlign |
                           (blockCounter_ == 1 ? velmora::codec::kConvertStart : 0) |
                           (last ? velmora::codec::kConvertEnd : 0);
    ok = EncodeBlock(kBlockBytes, flags);
  }
  const size_t remainder = source_.dataSize % kBlockBytes;
  if (ok && remainder != 0) {
    const uint32_t flags = velmora::codec::kConvertBlockAlign | velmora::codec::kConvertEnd |
                           (total == 0 ? velmora::codec::kConvertStart : 0);
    ok = EncodeBlock(remainder, flags);
  }
  ok = ok && Finish();
  if (ok) finished_ = 1;
  running_ = 0;
}

}  // namespace velmora::mp3codec

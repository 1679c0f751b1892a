// One sound file opened with FFmpeg: its length, and its sound as 16-bit PCM from any
// frame on (internal to the media layer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/audio.h"
#include "velmora/media.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

namespace velmora::media::detail {

class FileDecoder {
 public:
  FileDecoder();
  ~FileDecoder();
  FileDecoder(const FileDecoder&) = delete;
  FileDecoder& operator=(const FileDecoder&) = delete;

  Result Open(const std::string& path);

  // The PCM format Read delivers: 16 bits, the file's rate, one or two channels.
  const audio::PcmFormat& Format() const { return format_; }
  // Frames in the file at Format().sampleRate.
  int64_t LengthFrames() const { return lengthFrames_; }

  // Positions the decoder so that the next Read starts with frame `frame`.
  bool SeekToFrame(int64_t frame);
  // Up to `frames` frames into `out`; fewer only at the end of the file (0: the end).
  size_t Read(uint8_t* out, size_t frames);

 private:
  size_t ReadDecoded(uint8_t* out, size_t frames);
  bool DecodeMore();
  bool Deliver(AVFrame* frame);
  bool ResetConverter();
  void Free();

  AVFormatContext* format_context_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  SwrContext* converter_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int streamIndex_ = -1;
  int converterFormat_ = -1;  // what the converter was made for
  int converterRate_ = 0;
  int converterChannels_ = 0;
  audio::PcmFormat format_;
  int64_t lengthFrames_ = 0;

  std::vector<uint8_t> pending_;  // converted frames not yet read
  size_t pendingAt_ = 0;
  int64_t skipUntilFrame_ = -1;   // frames before this (after a seek) are dropped
  int64_t nextFrame_ = 0;         // the file frame the next Read starts with
  int64_t endFrame_ = -1;         // the sound ends here even if the data goes on
  bool demuxerDone_ = false;
  bool decoderDone_ = false;
};

}  // namespace velmora::media::detail

// The decoder side of the converter and the player: a file opened for decoding, one frame
// at a time, as interleaved 16-bit PCM.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mp3codec.h"

namespace velmora::mp3codec {

// Where a reported decoder error came from.
enum class ErrorSource : int32_t { kInput = 1, kCodec = 2, kOutput = 3 };

// Prints a decoder error to standard error in the decoder kit's own format.
void PrintDecoderError(ErrorSource source, int32_t code, const std::string& text,
                       const std::string& detail);

struct StreamFormat {
  uint32_t sampleRate = 0;
  uint16_t channels = 0;  // 1 or 2
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  virtual const StreamFormat& Format() const = 0;
  // Replaces *pcm with the next frame's samples. MP3_DECODER_OK means a frame was delivered
  // (it may be empty while the decoder fills its reservoir).
  virtual int32_t DecodeFrame(std::vector<int16_t>* pcm) = 0;
  virtual uint64_t ConsumedBytes() const = 0;
  virtual uint64_t TotalBytes() const = 0;
  // Share of the stream decoded so far, 0..1.
  virtual double PositionFraction() const = 0;
  virtual int32_t DurationMs() const = 0;
  // Moves to a share of the stream; the fraction is clamped to 0..1.
  virtual int32_t SeekFraction(double fraction) = 0;
  // 64 gains (32 subbands of the left channel, then of the right), or null for none.
  // Sources without subbands ignore it.
  virtual void SetEqualizer(const int8_t* bands) = 0;
};

// Result codes of opening a source, mapped by the services to their own codes.
enum class OpenFailure { kNone, kCreate, kAttach, kOpen };

struct OpenedSource {
  std::unique_ptr<FrameSource> source;
  OpenFailure failure = OpenFailure::kNone;
};

struct SourceOptions {
  bool printErrors = false;  // decoder errors to standard error
  // Search past damaged data of any length for the next frame; otherwise a long
  // stretch of damage ends the stream.
  bool skipDamage = false;
};

// An MPEG audio file (layers 1 to 3).
OpenedSource OpenMpegSource(const std::string& path, const SourceOptions& options);
// A PCM WAV file (8, 16, 24 or 32 bits, one or two channels), or else an MPEG audio file.
OpenedSource OpenPlayableSource(const std::string& path, const SourceOptions& options);

// Gain factor of one equaliser value: 1 + v/32 for v >= 0, 1/(1 - v/32) below.
double EqualizerFactor(int8_t value);

}  // namespace velmora::mp3codec

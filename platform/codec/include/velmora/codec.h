// Format conversion: any WAV format to PCM, in blocks.
//
// A source format is the WAV file's fmt chunk body (the 16- or 18-byte record plus its
// extra bytes, WAVE_FORMAT_EXTENSIBLE included). FFmpeg decodes it, and resamples and
// converts channels and sample width to the PCM destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::codec {

inline constexpr uint16_t kFormatPcm = 0x0001;
inline constexpr uint16_t kFormatExtensible = 0xFFFE;

enum class Result {
  Ok = 0,
  BadFormat,      // the record is malformed (too short, zero channels or rate, ...)
  NotSupported,   // no decoder for this format, or an impossible destination
  NoMemory,
  ConvertError,   // the decoder failed on the data
};

const char* ResultText(Result result);

// The fields of a WAV format record, with its extra bytes.
struct WaveFormat {
  uint16_t formatTag = kFormatPcm;
  uint16_t channels = 2;
  uint32_t samplesPerSec = 44100;
  uint32_t avgBytesPerSec = 176400;
  uint16_t blockAlign = 4;
  uint16_t bitsPerSample = 16;
  std::vector<uint8_t> extra;  // the cbSize bytes after the 18-byte record

  // Parses a fmt chunk body; BadFormat when it is shorter than 16 bytes or cbSize
  // claims more bytes than the body holds.
  static Result Parse(const uint8_t* body, size_t size, WaveFormat* out);
  // Plain PCM with derived block align and byte rate.
  static WaveFormat Pcm(uint32_t rate, uint16_t channels, uint16_t bits);
  bool IsPcm() const;
};

// What to hold fixed when suggesting a destination.
struct SuggestConstraints {
  uint16_t bitsPerSample = 0;  // 0: free (16 is suggested)
  uint32_t samplesPerSec = 0;  // 0: the source's rate
  uint16_t channels = 0;       // 0: the source's channel count (at most 2)
};

// A PCM destination for the source: 16 bits unless constrained, the source's channel
// count and rate unless constrained. NotSupported when the source cannot be decoded.
Result Suggest(const WaveFormat& source, const SuggestConstraints& constraints,
               WaveFormat* destination);

// Flags of Stream::Convert.
inline constexpr uint32_t kConvertStart = 0x10;       // first block: reset the stream
inline constexpr uint32_t kConvertEnd = 0x20;         // last block: flush everything
inline constexpr uint32_t kConvertBlockAlign = 0x04;  // whole codec blocks only; keep the rest

class Stream {
 public:
  // A non-real-time conversion from `source` to the PCM `destination` (8 or 16 bits,
  // 1 or 2 channels, any rate). nullptr on failure, with the reason in *result.
  // `totalFrames`, when known (the fact chunk), trims padding of the last codec block.
  static std::unique_ptr<Stream> Open(const WaveFormat& source, const WaveFormat& destination,
                                      Result* result = nullptr, int64_t totalFrames = -1);
  virtual ~Stream() = default;

  virtual const WaveFormat& Source() const = 0;
  virtual const WaveFormat& Destination() const = 0;

  // The largest number of destination bytes one Convert call can produce from
  // `sourceBytes` source bytes (including what an earlier call carried over).
  virtual size_t DestinationSize(size_t sourceBytes) const = 0;

  // Converts `sourceBytes` bytes. Whatever does not form a whole codec block is kept
  // and used by the next call; kConvertEnd flushes the decoder and the resampler.
  // Consecutive calls produce exactly what one call over all the data would.
  // Without kConvertEnd the resampler's last few frames and a short final codec block
  // stay inside the stream, so a conversion in one call passes start and end together.
  // A call after the end starts a fresh conversion, as kConvertStart does.
  // Damaged blocks are skipped; ConvertError only when nothing in the call decoded.
  // `destination` must hold DestinationSize(sourceBytes) bytes; *produced receives
  // the bytes written.
  virtual Result Convert(const uint8_t* source, size_t sourceBytes, uint32_t flags,
                         uint8_t* destination, size_t* produced) = 0;
};

}  // namespace velmora::codec

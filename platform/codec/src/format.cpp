/*
 * Reads and builds WAV format records and suggests a PCM destination for a source. Parse reads the
 * little-endian fields at fixed offsets and copies the cbSize extra bytes. Pcm derives block align
 * and byte rate from rate, channels and bits. Suggest opens a decoder through the internal
 * describe and open steps to prove the source decodable, then fills the destination from the
 * constraints.
 */
#include <algorithm>

#include "ffmpeg_decoder.h"
#include "fileio/bytes.h"
#include "velmora/codec.h"

namespace velmora::codec {
namespace {

constexpr size_t kRecordBytes = 16;         // the fields up to wBitsPerSample
constexpr size_t kRecordWithSizeBytes = 18;  // ... plus cbSize
// Suggest never proposes more than this many destination channels; it caps the source's count to
// it.
constexpr uint16_t kMaxDestinationChannels = 2;

}  // namespace

const char* ResultText(Result result) {
  // Each enumerator maps to static text; a value outside the enum gets the fallback text.
  switch (result) {
    case Result::Ok: return "no error";
    case Result::BadFormat: return "malformed wave format record";
    case Result::NotSupported: return "no converter for this format";
    case Result::NoMemory: return "out of memory";
    case Result::ConvertError: return "the data could not be decoded";
  }
  return "unknown result";
}

Result WaveFormat::Parse(const uint8_t* body, size_t size, WaveFormat* out) {
  // *out is written only on success, so a failed parse leaves the caller's record untouched.
  if (body == nullptr || out == nullptr || size < kRecordBytes) return Result::BadFormat;
  WaveFormat format;
  format.formatTag = fileio::ReadLe16(body);
  format.channels = fileio::ReadLe16(body + 2);
  format.samplesPerSec = fileio::ReadLe32(body + 4);
  format.avgBytesPerSec = fileio::ReadLe32(body + 8);
  format.blockAlign = fileio::ReadLe16(body + 12);
  format.bitsPerSample = fileio::ReadLe16(body + 14);
  // A 16- or 17-byte body has no complete cbSize, so extra stays empty.
  if (size >= kRecordWithSizeBytes) {
    const size_t extraBytes = fileio::ReadLe16(body + 16);
    // Example: a 20-byte body with cbSize 4 needs 22 bytes and is rejected; bytes beyond 18 +
    // cbSize are ignored.
    if (kRecordWithSizeBytes + extraBytes > size) return Result::BadFormat;
    format.extra.assign(body + kRecordWithSizeBytes, body + kRecordWithSizeBytes + extraBytes);
  }
  *out = std::move(format);
  return Result::Ok;
}

WaveFormat WaveFormat::Pcm(uint32_t rate, uint16_t channels, uint16_t bits) {
  WaveFormat format;
  format.formatTag = kFormatPcm;
  format.channels = channels;
  format.samplesPerSec = rate;
  format.bitsPerSample = bits;
  // Bits are rounded up to whole bytes: 12-bit stereo gives 2 * 2 = 4, and at 44100 Hz the byte
  // rate is 176400.
  format.blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  format.avgBytesPerSec = rate * format.blockAlign;
  return format;
}

bool WaveFormat::IsPcm() const { return formatTag == kFormatPcm; }

Result Suggest(const WaveFormat& source, const SuggestConstraints& constraints,
               WaveFormat* destination) {
  if (destination == nullptr) return Result::BadFormat;
  detail::SourceDescription description;
  Result result = detail::Describe(source, &description);
  if (result != Result::Ok) return result;
  // The decoder is opened only to prove the source decodes and is freed on return.
  detail::CodecContextPtr decoder;
  result = detail::OpenDecoder(source, description, &decoder);
  if (result != Result::Ok) return result;

  // A zero constraint means free: 16 bits, the source rate, and the source channels capped at 2.
  const uint16_t bits = constraints.bitsPerSample != 0 ? constraints.bitsPerSample : 16;
  const uint32_t rate =
      constraints.samplesPerSec != 0 ? constraints.samplesPerSec : source.samplesPerSec;
  const uint16_t channels = constraints.channels != 0
                                ? constraints.channels
                                : std::min(source.channels, kMaxDestinationChannels);
  // A constraint asking for 24 bits or 3 channels ends here as NotSupported.
  if ((bits != 8 && bits != 16) || channels < 1 || channels > kMaxDestinationChannels) {
    return Result::NotSupported;
  }
  *destination = WaveFormat::Pcm(rate, channels, bits);
  return Result::Ok;
}

}  // namespace velmora::codec

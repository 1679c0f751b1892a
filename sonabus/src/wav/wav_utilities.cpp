#include "wav/wav_utilities.h"

#include <cmath>
#include <unistd.h>

#include "core/cd_format.h"
#include "core/sample_math.h"
#include "wav/wav_header.h"
#include "wav/wave_file.h"

namespace sonabus {

namespace {
// Silence is appended in pieces of this size rather than in one block of the whole length.
constexpr size_t kSilencePiece = 1 << 16;

// Re-states the RIFF size and the data size after the file length changed; the data
// chunk is taken to be the last chunk.
bool FixSizesAfterLengthChange(const char* fileName, uint32_t dataOffset) {
  FileHandle f = OpenFile(fileName, "r+b");
  if (!f) return false;
  const long long size = FileSize(f.get());
  PutU32At(f.get(), 4, static_cast<uint32_t>(size - 8));
  PutU32At(f.get(), dataOffset - 4, static_cast<uint32_t>(size - dataOffset));
  return true;
}
}  // namespace

WAVEFORMATEX ReadWavFormat(const char* fileName) {
  WaveFile wave;
  wave.Load(fileName);
  return wave.format();
}

int32_t WavLengthMs(const char* fileName) {
  WAVEFORMATEX format = ReadWavFormat(fileName);
  if (format.nAvgBytesPerSec == 0) return 0;
  FileHandle f = OpenFile(fileName, "rb");
  if (!f) return 0;
  const long long size = FileSize(f.get());
  if (size < 0) return 0;
  // The factor is the float nearest 0.001; the division is done in double.
  const double bytesPerMs = format.nAvgBytesPerSec * static_cast<double>(0.001f);
  return TruncToInt32(static_cast<double>(size) / bytesPerMs);
}

bool AppendSilence(const char* fileName, uint32_t seconds) {
  uint32_t dataOffset = 0;
  {
    WaveFile wave;
    if (!wave.Load(fileName)) return false;
    dataOffset = wave.dataOffset();
  }
  uint64_t remaining = uint64_t{seconds} * kBytesPerSecond;
  {
    FileHandle f = OpenFile(fileName, "ab");
    if (!f) return false;
    // The size fields are 32 bits: a result they cannot describe is refused unchanged.
    if (FileSize(f.get()) + remaining > UINT32_MAX) return false;
    static const uint8_t kZeros[kSilencePiece] = {};
    while (remaining > 0) {
      const size_t piece = remaining < kSilencePiece ? remaining : kSilencePiece;
      if (std::fwrite(kZeros, 1, piece, f.get()) != piece) return false;
      remaining -= piece;
    }
  }
  return FixSizesAfterLengthChange(fileName, dataOffset);
}

bool RemoveEnd(const char* fileName, uint32_t seconds) {
  uint32_t dataOffset = 0;
  {
    WaveFile wave;
    if (!wave.Load(fileName)) return false;
    dataOffset = wave.dataOffset();
  }
  FileHandle f = OpenFile(fileName, "r+b");
  if (!f) return false;
  const long long size = FileSize(f.get());
  const long long cut = static_cast<long long>(seconds) * kBytesPerSecond;
  // Never cut into the header: more seconds than the file holds after it are refused.
  if (size < 0 || cut > size - dataOffset) return false;
  if (ftruncate(fileno(f.get()), size - cut) != 0) return false;
  f.reset();
  return FixSizesAfterLengthChange(fileName, dataOffset);
}

int32_t AmplitudeToTenthDb(int32_t amplitude) {
  int64_t a = amplitude < 0 ? -int64_t{amplitude} : amplitude;
  if (a == 0) a = 1;
  return TruncToInt32(-200.0 * std::log10(32768.0 / static_cast<double>(a)) / std::log10(2.0));
}

int32_t BeatToDelayMs(uint32_t beatsPerMinute, uint32_t multiplier) {
  const uint32_t product = beatsPerMinute * multiplier;  // taken modulo 2^32, as stated
  if (product == 0) return 0;
  return TruncToInt32(1000.0 / (product / 60.0));
}

}  // namespace sonabus

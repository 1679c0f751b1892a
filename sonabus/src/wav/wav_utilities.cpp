#include "wav/wav_utilities.h"

#include <algorithm>
#include <cmath>

#include "fileio/open.h"
#include "fileio/replace.h"
#include "fileio/wav_header.h"
#include "fileio/write.h"
#include "core/cd_format.h"
#include "core/sample_math.h"
#include "wav/wave_file.h"

namespace velmora::sonabus {

namespace {

// Rewrites a CD-format WAV file with its data chunk lengthened by zeros or shortened by
// `change` bytes. Every byte before the data and every chunk after it stays as it was
// (moved to follow the new data), the sizes are re-stated, and the new file replaces
// the old one only when complete.
bool ChangeDataLength(const char* fileName, int64_t change) {
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
  {
    WaveFile wave;
    if (!wave.Load(fileName)) return false;
    dataOffset = wave.dataOffset();
    dataSize = wave.dataSize();
  }
  const fileio::UniqueFd in = fileio::OpenRegularFd(fileName);
  if (!in) return false;
  const long long fileSize = fileio::FileSize(in.get());
  if (fileSize < 0 || dataOffset + dataSize > static_cast<uint64_t>(fileSize)) return false;
  // What follows the data starts after its pad byte, when it has one.
  uint64_t tail = dataOffset + dataSize;
  uint8_t pad = 1;
  if (dataSize % 2 != 0 && fileio::ReadAllAt(in.get(), &pad, 1, static_cast<long long>(tail)) &&
      pad == 0) {
    ++tail;
  }
  const uint64_t following = static_cast<uint64_t>(fileSize) - tail;
  // Never cut into the header or the chunks that follow the data.
  if (change < 0 && static_cast<uint64_t>(-change) > dataSize) return false;
  const uint64_t newData = dataSize + static_cast<uint64_t>(change);
  const uint64_t newSize = dataOffset + newData + newData % 2 + following;
  // The size fields are 32 bits: a result they cannot describe is refused unchanged.
  if (newSize - 8 > UINT32_MAX || newData > UINT32_MAX) return false;

  fileio::ReplacementFile out;
  if (!out.Open(fileName)) return false;
  std::FILE* f = out.file();
  const uint8_t zero = 0;
  const bool written =
      fileio::CopyRange(in.get(), 0, static_cast<long long>(dataOffset), f) &&
      fileio::CopyRange(in.get(), static_cast<long long>(dataOffset),
                        static_cast<long long>(std::min(dataSize, newData)), f) &&
      fileio::WriteZeros(f, newData > dataSize ? newData - dataSize : 0) &&
      (newData % 2 == 0 || fileio::WriteAll(f, &zero, 1)) &&
      fileio::CopyRange(in.get(), static_cast<long long>(tail), static_cast<long long>(following), f) &&
      fileio::WriteLe32At(f, 4, static_cast<uint32_t>(newSize - 8)) &&
      fileio::WriteLe32At(f, static_cast<long long>(dataOffset) - 4, static_cast<uint32_t>(newData));
  return written && out.Commit();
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
  const fileio::UniqueFd f = fileio::OpenRegularFd(fileName ? fileName : "");
  const long long size = fileio::FileSize(f.get());
  if (size < 0) return 0;
  // The factor is the float nearest 0.001; the division is done in double.
  const double bytesPerMs = format.nAvgBytesPerSec * static_cast<double>(0.001f);
  return TruncToInt32(static_cast<double>(size) / bytesPerMs);
}

bool AppendSilence(const char* fileName, uint32_t seconds) {
  return ChangeDataLength(fileName, static_cast<int64_t>(seconds) * kBytesPerSecond);
}

bool RemoveEnd(const char* fileName, uint32_t seconds) {
  return ChangeDataLength(fileName, -static_cast<int64_t>(seconds) * kBytesPerSecond);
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

}  // namespace velmora::sonabus

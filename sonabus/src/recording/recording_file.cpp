#include "recording/recording_file.h"

#include <unistd.h>

#include "core/cd_format.h"
#include "fileio/write.h"
#include "wav/wav_header.h"

namespace sonabus {

namespace {
bool PutU32(std::FILE* f, long offset, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return std::fseek(f, offset, SEEK_SET) == 0 && fileio::WriteAll(f, bytes, sizeof bytes);
}
}  // namespace

bool RecordingFile::Create(const std::string& target) {
  if (!file_.Open(target)) return false;
  if (WriteCanonicalHeader(file_.file()) && std::fflush(file_.file()) == 0) return true;
  file_.Discard();
  return false;
}

bool RecordingFile::Append(const uint8_t* data, size_t bytes) {
  return open() && fileio::WriteAll(file_.file(), data, bytes);
}

bool RecordingFile::Commit(uint64_t dataBytes) {
  std::FILE* f = file_.file();
  const uint64_t size = kCanonicalHeaderBytes + dataBytes;
  // Whatever a failed write may have left beyond the sound that went in is cut off.
  const bool ok = f && size <= UINT32_MAX && std::fflush(f) == 0 &&
                  ::ftruncate(::fileno(f), static_cast<off_t>(size)) == 0 &&
                  PutU32(f, 4, static_cast<uint32_t>(size - 8)) &&
                  PutU32(f, 40, static_cast<uint32_t>(dataBytes)) && file_.Commit();
  if (!ok) file_.Discard();
  return ok;
}

}  // namespace sonabus

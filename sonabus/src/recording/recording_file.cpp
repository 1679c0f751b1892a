#include "recording/recording_file.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include "fileio/wav_header.h"
#include "fileio/write.h"

namespace velmora::sonabus {

bool RecordingFile::Create(const std::string& target) {
  dataBytes_ = 0;
  if (!file_.Open(target)) return false;
  // The header goes through the stream and is flushed at once: the sound that follows is
  // written to the descriptor directly, so that every byte that went in is counted.
  if (fileio::WritePcmWavHeader(file_.file(), fileio::kCdWavFormat, 0, 0) &&
      std::fflush(file_.file()) == 0) {
    return true;
  }
  file_.Discard();
  return false;
}

RecordingFile::Appended RecordingFile::Append(const uint8_t* data, size_t bytes) {
  if (!open()) return Appended::kFailed;
  const uint64_t room = largestData_ - std::min(dataBytes_, largestData_);
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(bytes, room));
  const int fd = ::fileno(file_.file());
  const size_t done = fileio::WriteUpTo(fd, data, wanted);
  dataBytes_ += done;
  if (done < wanted) return Appended::kFailed;
  return wanted < bytes ? Appended::kFull : Appended::kAll;
}

bool RecordingFile::Commit() {
  std::FILE* f = file_.file();
  // A write cut short may have left part of a frame: the file ends at the last whole one.
  const uint64_t data = dataBytes_ / kBytesPerFrame * kBytesPerFrame;
  const uint64_t size = fileio::kWavHeaderBytes + data;
  bool ok = f && size - 8 <= UINT32_MAX;
  if (ok) {
    const int fd = ::fileno(f);
    // Cutting and the size fields only rewrite what is there: they work on a full disk.
    ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         fileio::WriteWavSizes(fd, static_cast<uint32_t>(size - 8), static_cast<uint32_t>(data)) &&
         file_.Commit();
  }
  if (!ok) file_.Discard();
  return ok;
}

}  // namespace velmora::sonabus

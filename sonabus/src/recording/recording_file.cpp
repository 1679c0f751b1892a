#include "recording/recording_file.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include "fileio/write.h"
#include "wav/wav_header.h"

namespace velmora::sonabus {

namespace {

bool PutU32(int fd, long long offset, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return fileio::WriteAllAt(fd, bytes, sizeof bytes, offset);
}

}  // namespace

bool RecordingFile::Create(const std::string& target) {
  dataBytes_ = 0;
  if (!file_.Open(target)) return false;
  // The header goes through the stream and is flushed at once: the sound that follows is
  // written to the descriptor directly, so that every byte that went in is counted.
  if (WriteCanonicalHeader(file_.file()) && std::fflush(file_.file()) == 0) return true;
  file_.Discard();
  return false;
}

RecordingFile::Appended RecordingFile::Append(const uint8_t* data, size_t bytes) {
  if (!open()) return Appended::kFailed;
  const uint64_t room = largestData_ - std::min(dataBytes_, largestData_);
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(bytes, room));
  const int fd = ::fileno(file_.file());
  size_t done = 0;
  while (done < wanted) {
    const ssize_t wrote = ::write(fd, data + done, wanted - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  dataBytes_ += done;
  if (done < wanted) return Appended::kFailed;
  return wanted < bytes ? Appended::kFull : Appended::kAll;
}

bool RecordingFile::Commit() {
  std::FILE* f = file_.file();
  // A write cut short may have left part of a frame: the file ends at the last whole one.
  const uint64_t data = dataBytes_ / kBytesPerFrame * kBytesPerFrame;
  const uint64_t size = kCanonicalHeaderBytes + data;
  bool ok = f && size - 8 <= UINT32_MAX;
  if (ok) {
    const int fd = ::fileno(f);
    // Cutting and the size fields only rewrite what is there: they work on a full disk.
    ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         PutU32(fd, 4, static_cast<uint32_t>(size - 8)) &&
         PutU32(fd, 40, static_cast<uint32_t>(data)) && file_.Commit();
  }
  if (!ok) file_.Discard();
  return ok;
}

}  // namespace velmora::sonabus

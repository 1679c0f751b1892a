#include "recording/recording_file.h"

#include <cerrno>
#include <cstdlib>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cd_format.h"
#include "wav/wav_header.h"

namespace sonabus {

namespace {
constexpr int kNameAttempts = 100;

// A new file with a name no other file has: `prefix` and six random characters. Created
// with 0666 so that the umask gives it the permissions any new file gets.
int CreateUnique(const std::string& prefix, std::string* path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *path = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}
}  // namespace

bool RecordingFile::Create(const std::string& target) {
  Discard();
  if (target.empty()) return false;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary;
  const int fd = CreateUnique(folder + "." + name + ".", &temporary);
  if (fd < 0) return false;
  temporary_ = temporary;
  target_ = target;
  file_ = ::fdopen(fd, "w+b");
  if (!file_) {
    ::close(fd);
    Discard();
    return false;
  }
  if (!WriteCanonicalHeader(file_)) {
    Discard();
    return false;
  }
  return true;
}

bool RecordingFile::Append(const uint8_t* data, size_t bytes) {
  if (!file_) return false;
  return std::fwrite(data, 1, bytes, file_) == bytes;
}

bool RecordingFile::Commit(uint64_t dataBytes) {
  if (!file_) return false;
  const uint64_t size = kCanonicalHeaderBytes + dataBytes;
  bool ok = size <= UINT32_MAX && std::fflush(file_) == 0 &&
            ::ftruncate(::fileno(file_), static_cast<off_t>(size)) == 0;
  if (ok) {
    PutU32At(file_, 4, static_cast<uint32_t>(size - 8));
    PutU32At(file_, 40, static_cast<uint32_t>(dataBytes));
    ok = std::fflush(file_) == 0 && !std::ferror(file_) && ::fsync(::fileno(file_)) == 0;
  }
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  ok = ok && ::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) Discard();
  temporary_.clear();
  return ok;
}

void RecordingFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace sonabus

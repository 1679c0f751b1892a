// A C stdio file that closes itself.
#pragma once

#include <cstdio>
#include <memory>

namespace velmora::sonabus {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

inline FileHandle OpenFile(const char* name, const char* mode) {
  return FileHandle(name && *name ? std::fopen(name, mode) : nullptr);
}

// Size of an open file in bytes, or -1.
inline long long FileSize(std::FILE* f) {
  const long long here = ftello(f);
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  const long long size = ftello(f);
  fseeko(f, here, SEEK_SET);
  return size;
}

}  // namespace velmora::sonabus

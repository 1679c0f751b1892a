// Small helpers for the file-safety tests: a FIFO, a file's bytes, a folder's names.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>

#include "testsupport/wav.h"

namespace fileio_test {

inline std::filesystem::path MakeFifo(const std::filesystem::path& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  return path;
}

inline std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

inline testsupport::Bytes Text(const std::string& text) {
  return testsupport::Bytes(text.begin(), text.end());
}

}  // namespace fileio_test

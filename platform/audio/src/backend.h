// Which back end serves the process, read from the environment on first use.
#pragma once

#include <string>

namespace velmora::audio::detail {

enum class BackendKind { None, Virtual, Alsa };

struct Config {
  BackendKind kind = BackendKind::Alsa;
  std::string outPath;  // virtual output recording, empty for none
  std::string inPath;   // virtual input source, empty for the test tone
  double speed = 1.0;   // virtual clock factor
};

Config CurrentConfig();
// Reads the environment again (tests that change it between cases).
void ReloadConfig();

}  // namespace velmora::audio::detail

// Fuzz target for the MP3 functions: every input is written to a file and goes through
// MP3GetInfo, MP3GetSampleFreq, MP3GetNumFrames and DecodeMP3.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sonabus.h"

namespace {

const std::string& TempPath(const char* suffix) {
  static const std::string base = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/sonabus_mp3_fuzz_" +
           std::to_string(::getpid());
  }();
  static std::string mp3 = base + ".mp3";
  static std::string wav = base + ".wav";
  return suffix[0] == 'm' ? mp3 : wav;
}

int32_t StopAtFrameFive(int32_t frame) { return frame >= 5 ? 1 : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& mp3 = TempPath("mp3");
  const std::string& wav = TempPath("wav");
  FILE* f = std::fopen(mp3.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  Mp3FrameInfo info{};
  MP3GetInfo(mp3.c_str(), &info);
  MP3GetSampleFreq(mp3.c_str());
  MP3GetNumFrames(mp3.c_str());
  // The first byte picks whether a callback stops the decode early.
  DecodeMP3(mp3.c_str(), wav.c_str(), size > 0 && (data[0] & 1) ? StopAtFrameFive : nullptr);
  std::remove(wav.c_str());
  std::remove(mp3.c_str());
  return 0;
}

// Converts one MP3 file with libmp3codec.so's MP3-to-WAV conversion, as a caller drives
// it: Mp32WAVStart, then polling Mp32WAVGetEncodeStatus until it reads -1024.
//   velmora_mp3towav_bench <in.mp3> <destination>     (destination as Mp32WAVStart takes it)
#include <chrono>
#include <cstdio>
#include <thread>

#include "mp3codec.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s in.mp3 wav:out.wav|raw:out.pcm|out.pcm|-\n", argv[0]);
    return 2;
  }
  const int32_t result = Mp32WAVStart(argv[1], argv[2]);
  if (result != 0) {
    std::fprintf(stderr, "Mp32WAVStart: %d\n", result);
    return 1;
  }
  // A fine poll, so the figure measures the conversion and not the polling interval.
  while (Mp32WAVGetEncodeStatus() != -1024) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return Mp32WAVStop();
}

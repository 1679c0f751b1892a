// Benchmark driver: decodes an MP3 file into a WAV file with libsonabus.so's DecodeMP3.
// Usage: mp3decode <in.mp3> <out.wav>
#include <cstdio>

#include "sonabus.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <in.mp3> <out.wav>\n", argv[0]);
    return 2;
  }
  return DecodeMP3(argv[1], argv[2], nullptr) == 1 ? 0 : 1;
}

// Benchmark driver for libsonabus.so:
//   render eq <in.wav> <out.wav>     10-band Equalizer through the stream writer
//   render normalize <file.wav>      NormalizeWave in place
#include <cstdio>
#include <cstring>

#include "sonabus.h"

int main(int argc, char** argv) {
  // The eq job loads the input, chains a 10-band equalizer after it and writes the result through
  // the stream writer.
  if (argc == 4 && std::strcmp(argv[1], "eq") == 0) {
    SonabusHandle file = WaveFile_Create();
    if (!WaveFile_LoadFile(file, argv[2])) {
      std::fprintf(stderr, "cannot load %s\n", argv[2]);
      return 1;
    }
    SonabusHandle eq = Equalizer_Create();
    // The 11 edges bound 10 adjacent bands, each twice as wide as the one before; band i spans
    // edges[i] to edges[i + 1] with gains[i], so band 0 spans 22 to 44.
    const int edges[11] = {22, 44, 88, 177, 355, 710, 1420, 2840, 5680, 11360, 22000};
    const int gains[10] = {120, 110, 100, 90, 80, 90, 100, 110, 120, 100};
    for (int i = 0; i < 10; ++i) Equalizer_Add(eq, edges[i], edges[i + 1], gains[i]);
    Equalizer_Connect(eq, file);
    // The stream writer takes its input from the equalizer, which reads the loaded file.
    if (!WaveStream_Init(eq, argv[3])) return 1;
    WaveStream_Start(nullptr);
    Equalizer_Destroy(eq);
    WaveFile_Destroy(file);
    return 0;
  }
  // The normalize job rewrites the given file in place.
  if (argc == 3 && std::strcmp(argv[1], "normalize") == 0) return NormalizeWave(argv[2], nullptr) ? 0 : 1;
  std::fprintf(stderr, "usage: %s eq <in.wav> <out.wav> | normalize <file.wav>\n", argv[0]);
  return 2;
}

// Benchmark driver for bench/fxrack/offline.sh: runs one of fxrack's whole-file jobs on
// a WAV file and prints the processor time it took.
//   fxrack_offline_bench stretch <in.wav> <out.wav> <percent>   (resampling + pitch correction)
//   fxrack_offline_bench denoise <in.wav> <out.wav>             (Denoise, default settings)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/node.h"
#include "core/sample_format.h"
#include "offline/file_writer.h"
#include "offline/time_stretch.h"
#include "offline/wave_reader.h"
#include "restoration/noise_reducer.h"

namespace fxrack = velmora::fxrack;

namespace {

double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

int Denoise(const std::string& in, const std::string& out) {
  fxrack::WaveReader reader;
  if (!reader.Open(in)) return 1;
  fxrack::FileWriter writer;
  if (writer.Init(out, 44100, 2, 16, static_cast<int32_t>(reader.Frames())) != 0) return 1;
  fxrack::NoiseReducer filter;
  filter.Connect(&writer);
  std::vector<float> block;
  int64_t at = 0;
  for (int32_t n; (n = filter.Request()) > 0 && at < reader.Frames() + 2048;) {
    block.assign(fxrack::FloatsFor(n), 0.0f);
    reader.Read(at, n, block.data());
    filter.Process(n, block.data());
    at += n;
  }
  return writer.Finish() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s stretch|denoise <in.wav> <out.wav> [percent]\n", argv[0]);
    return 2;
  }
  const std::string job = argv[1];
  const double start = ProcessorSeconds();
  int result = 2;
  if (job == "stretch" && argc == 5) {
    result = fxrack::TimeStretch({argv[2], argv[3], std::atoi(argv[4]), true, true}, nullptr) ? 0 : 1;
  } else if (job == "denoise") {
    result = Denoise(argv[2], argv[3]);
  }
  std::fprintf(stderr, "processor time %.3f s\n", ProcessorSeconds() - start);
  return result;
}

// Processor time of the true-peak meter against libebur128 on the same PCM: 180 s of
// stereo 44.1 kHz noise fed in blocks as the encoder's pipeline passes it. Prints the
// best of several runs of each and the peaks they read. Built and run by true_peak.sh.
#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include "cli/true_peak.h"

namespace {

double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Best processor time of `runs` runs of `measure`, which returns the peak it read.
double Time(int runs, const std::function<double()>& measure, double* peak) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    const double start = ProcessSeconds();
    *peak = measure();
    best = std::min(best, ProcessSeconds() - start);
  }
  return best;
}

double Libebur128(const std::vector<int16_t>& pcm, std::size_t block, int mode, int rate) {
  ebur128_state* state = ebur128_init(2, static_cast<unsigned long>(rate), mode);
  if (!state) std::abort();
  const std::size_t frames = pcm.size() / 2;
  for (std::size_t first = 0; first < frames; first += block)
    ebur128_add_frames_short(state, pcm.data() + first * 2, std::min(block, frames - first));
  double peak = 0;
  if ((mode & EBUR128_MODE_TRUE_PEAK) == EBUR128_MODE_TRUE_PEAK) {  // the modes share bits
    for (unsigned channel = 0; channel < 2; ++channel) {
      double channelPeak = 0;
      ebur128_true_peak(state, channel, &channelPeak);
      peak = std::max(peak, channelPeak);
    }
  } else {
    ebur128_loudness_global(state, &peak);  // the loudness, so the work is not skipped
  }
  ebur128_destroy(&state);
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 180;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::size_t block = argc > 3 ? static_cast<std::size_t>(std::atol(argv[3])) : 4096;
  constexpr int kRate = 44100;

  // White noise with a normal distribution at -12 dBFS RMS, clipped at full scale: most
  // blocks hold samples loud enough that none can be skipped.
  std::vector<int16_t> pcm(static_cast<std::size_t>(seconds) * kRate * 2);
  std::mt19937 random(25);
  std::normal_distribution<double> noise(0.0, 0.25 * 32768);
  for (auto& sample : pcm) sample = static_cast<int16_t>(std::clamp(std::lround(noise(random)), -32768L, 32767L));

  double peak = 0;
  std::printf("%d s stereo %d Hz noise, blocks of %zu frames, best of %d runs (processor seconds)\n", seconds,
              kRate, block, runs);
  const double ours = Time(runs, [&] {
    velmora::cli::TruePeakMeter meter;
    const std::size_t frames = pcm.size() / 2;
    for (std::size_t first = 0; first < frames; first += block)
      meter.Add(pcm.data() + first * 2, std::min(block, frames - first), 2, kRate);
    return meter.Peak();
  }, &peak);
  std::printf("%-36s %8.4f s   peak %.6f\n", "TruePeakMeter", ours, peak);
  const double truePeak = Time(runs, [&] { return Libebur128(pcm, block, EBUR128_MODE_TRUE_PEAK, kRate); }, &peak);
  std::printf("%-36s %8.4f s   peak %.6f\n", "libebur128 EBUR128_MODE_TRUE_PEAK", truePeak, peak);
  const double integrated = Time(runs, [&] { return Libebur128(pcm, block, EBUR128_MODE_I, kRate); }, &peak);
  std::printf("%-36s %8.4f s   loudness %.2f LUFS\n", "libebur128 EBUR128_MODE_I", integrated, peak);
  const double both =
      Time(runs, [&] { return Libebur128(pcm, block, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK, kRate); }, &peak);
  std::printf("%-36s %8.4f s   peak %.6f\n", "libebur128 MODE_I | MODE_TRUE_PEAK", both, peak);
  std::printf("TruePeakMeter / libebur128 true peak: %.3f; MODE_I + TruePeakMeter: %.4f s\n", ours / truePeak,
              integrated + ours);
  return 0;
}

// Build-time generator of the library's five noise recordings (camp fire, frying, rain,
// roll, wind): 16-bit stereo PCM at 44.1 kHz, synthesised from a fixed seed so every
// build carries the same bytes. Writes a C++ source file that holds the records back to
// back, each as its name, a 32-bit little-endian byte count and the PCM.
//
//   make_noise_recordings <output.cpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {  // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  // Keeps the top 53 bits and divides by 2^53, so Uniform() lies in [0, 1) and Signed() in [-1,
  // 1).
  double Uniform() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  double Signed() { return 2.0 * Uniform() - 1.0; }

 private:
  uint64_t state_;
};

// One-pole low pass; `cutoff` in Hz.
class LowPass {
 public:
  explicit LowPass(double cutoff) { SetCutoff(cutoff); }
  // Coefficient of y += a(x - y); at 120 Hz, a = 1 - exp(-2π·120/44100) ≈ 0.0169, so each sample
  // moves the output about 1.7% toward the input.
  void SetCutoff(double cutoff) { a_ = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate); }
  double operator()(double x) { return y_ += a_ * (x - y_); }

 private:
  double a_ = 0, y_ = 0;
};

struct Stereo {
  std::vector<double> left, right;
  explicit Stereo(size_t frames) : left(frames), right(frames) {}
};

// Short decaying noise bursts at random moments: crackles, pops and droplets.
void AddBursts(Stereo& s, Random& rng, double perSecond, double minAmp, double maxAmp,
               double decayMs, double toneHz) {
  const size_t frames = s.left.size();
  // Per-frame probability of starting a burst, giving about perSecond bursts per second; 25 gives
  // 25/44100 ≈ 0.00057.
  const double chance = perSecond / kRate;
  for (size_t t = 0; t < frames; ++t) {
    if (rng.Uniform() >= chance) continue;
    const double amp = minAmp + (maxAmp - minAmp) * rng.Uniform();
    const double pan = rng.Uniform();
    // Per-sample factor that shrinks the envelope by e over decayMs times a random 0.5 to 1.5; 1.5
    // ms at factor 1 is about 66 samples.
    const double decay = std::exp(-1.0 / (decayMs * (0.5 + rng.Uniform()) * kRate / 1000.0));
    const double hz = toneHz * (0.7 + 0.6 * rng.Uniform());
    double env = amp;
    // A burst ends once its envelope falls to 1e-4 or at the end of the buffer; overlapping bursts
    // add up.
    for (size_t k = 0; t + k < frames && env > 1e-4; ++k, env *= decay) {
      // A toneHz of zero selects a noise burst instead of a decaying sine.
      const double v = toneHz > 0 ? env * std::sin(2 * kPi * hz * k / kRate) : env * rng.Signed();
      s.left[t + k] += v * (1.0 - pan);
      s.right[t + k] += v * pan;
    }
  }
}

// Each generator draws from the shared rng in a fixed order, so reordering its calls changes every
// later sample of that record.
Stereo CampFire(size_t frames, Random& rng) {
  Stereo s(frames);
  LowPass rumbleL(120), rumbleR(120);
  for (size_t t = 0; t < frames; ++t) {
    s.left[t] = 0.6 * rumbleL(rng.Signed());
    s.right[t] = 0.6 * rumbleR(rng.Signed());
  }
  AddBursts(s, rng, 25, 0.15, 0.6, 1.5, 0);
  AddBursts(s, rng, 120, 0.02, 0.08, 0.4, 0);
  return s;
}

Stereo Frying(size_t frames, Random& rng) {
  Stereo s(frames);
  LowPass lowL(2500), lowR(2500);
  for (size_t t = 0; t < frames; ++t) {
    const double l = rng.Signed(), r = rng.Signed();
    s.left[t] = 0.06 * (l - lowL(l));  // hiss above a few kHz
    s.right[t] = 0.06 * (r - lowR(r));
  }
  AddBursts(s, rng, 600, 0.03, 0.2, 0.25, 0);
  return s;
}

Stereo Rain(size_t frames, Random& rng) {
  Stereo s(frames);
  LowPass softL(4000), softR(4000);
  for (size_t t = 0; t < frames; ++t) {
    s.left[t] = 0.08 * softL(rng.Signed());
    s.right[t] = 0.08 * softR(rng.Signed());
  }
  AddBursts(s, rng, 300, 0.02, 0.12, 3.0, 3000);
  return s;
}

Stereo Roll(size_t frames, Random& rng) {
  Stereo s(frames);
  LowPass aL(60), bL(60), aR(60), bR(60);
  for (size_t t = 0; t < frames; ++t) {
    const double wobble = 1.0 + 0.3 * std::sin(2 * kPi * 1.5 * t / kRate);
    // The gain of 4 makes up for the level lost in the two cascaded low passes, and wobble swings
    // it by ±30% at 1.5 Hz.
    s.left[t] = 4.0 * wobble * bL(aL(rng.Signed()));
    s.right[t] = 4.0 * wobble * bR(aR(rng.Signed()));
  }
  return s;
}

Stereo Wind(size_t frames, Random& rng) {
  Stereo s(frames);
  LowPass l(500), r(500), gust(2);
  for (size_t t = 0; t < frames; ++t) {
    // g follows a 0.4 Hz swell from 0 to 1 plus slow gust noise, so it can stray outside that
    // range; only the cutoff clamps it.
    const double g = 0.5 + 0.5 * std::sin(2 * kPi * 0.4 * t / kRate) + 0.3 * gust(rng.Signed());
    const double cutoff = 300 + 600 * std::clamp(g, 0.0, 1.0);
    l.SetCutoff(cutoff);
    r.SetCutoff(cutoff * 1.1);
    s.left[t] = (0.4 + 0.6 * g) * 0.9 * l(rng.Signed());
    s.right[t] = (0.4 + 0.6 * g) * 0.9 * r(rng.Signed());
  }
  return s;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendRecord(std::vector<uint8_t>& blob, const std::string& name, uint32_t bytes,
                  Stereo (*make)(size_t, Random&), uint64_t seed) {
  Random rng(seed);
  // Four bytes per frame, two 16-bit channels; 70580 bytes gives 17645 frames, and every count
  // used here is a multiple of 4.
  const size_t frames = bytes / 4;
  const Stereo s = make(frames, rng);
  blob.insert(blob.end(), name.begin(), name.end());
  PutU32(blob, bytes);
  for (size_t t = 0; t < frames; ++t) {
    for (double v : {s.left[t], s.right[t]}) {
      // Clamping to [-1, 32767/32768] before scaling keeps results in -32768..32767; 0.5 becomes
      // 16384, stored as bytes 0x00 0x40, low byte first.
      const long q = std::lround(std::clamp(v, -1.0, 32767.0 / 32768.0) * 32768.0);
      const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(q));
      blob.push_back(static_cast<uint8_t>(u & 0xFF));
      blob.push_back(static_cast<uint8_t>(u >> 8));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> blob;
  // Each record has its own seed, so changing one generator leaves the other records' bytes alone.
  AppendRecord(blob, "NS-CAMP-FIREdata", 70580, CampFire, 0x5eed0001);
  AppendRecord(blob, "NS-FRYINGdata", 70588, Frying, 0x5eed0002);
  AppendRecord(blob, "NS-RAINdata", 70576, Rain, 0x5eed0003);
  AppendRecord(blob, "NS-ROLLdata", 70596, Roll, 0x5eed0004);
  AppendRecord(blob, "NS-WINDdata", 70672, Wind, 0x5eed0005);

  // Writing to a .part file and renaming afterwards leaves argv[1] untouched when a run fails
  // partway.
  const std::string temporary = std::string(argv[1]) + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) return 1;
  // Declaring the arrays extern before defining them gives these namespace-scope consts external
  // linkage, so resource_table.cpp can link against them.
  std::fprintf(out,
               "// Generated by make_noise_recordings at build time: the noise recordings.\n"
               "#include <cstddef>\n#include <cstdint>\n"
               "namespace velmora::fxrack {\nextern const uint8_t kNoiseRecordings[];\n"
               "extern const size_t kNoiseRecordingsSize;\n"
               "const size_t kNoiseRecordingsSize = %zu;\n"
               "alignas(4) const uint8_t kNoiseRecordings[] = {\n",
               blob.size());
  for (size_t i = 0; i < blob.size(); ++i) {
    std::fprintf(out, "%u,%s", blob[i], (i % 24 == 23) ? "\n" : "");
  }
  std::fprintf(out, "};\n}  // namespace velmora::fxrack\n");
  // A failed close or rename returns 1, so the calling build step sees the failure through the
  // exit status.
  if (std::fclose(out) != 0 || std::rename(temporary.c_str(), argv[1]) != 0) return 1;
  return 0;
}

/*
 * A stereo reverberator that keeps a separate state for each channel. Each input sample passes
 * through a damping low-pass, then into four feedback combs read in parallel and summed, then
 * through two allpasses in series. SetUp sizes the lines, clears them and derives their gains from
 * the room size. It runs at construction, on Connect, on ResetHistory, and whenever Read sees a
 * new room size. Read then runs ProcessSample on every left and right sample of the block.
 */
#include "effects/hall.h"

#include <algorithm>
#include <cmath>

#include "core/cd_format.h"
#include "core/sample_math.h"

namespace velmora::sonabus {

namespace {
// Delay times of the four combs and the two allpasses, in seconds.
constexpr std::array<double, 6> kLineSeconds = {0.0297, 0.0371, 0.0411, 0.0437, 0.0050, 0.0017};
// Reverberation times of the two allpasses (both give a gain of 0.7).
constexpr double kAllpassTimes[2] = {0.096835, 0.032924};
// A symmetric 7-tap low-pass, applied to the last seven inputs scaled by 0.8.
constexpr std::array<float, 7> kInputLowPass = {-0.01438366f, 0.03469562f, 0.26539910f,
                                                0.42857784f,  0.26539910f, 0.03469562f,
                                                -0.01438366f};
constexpr int kCombs = 4;
}  // namespace

bool Hall::Connect(SampleSource* source) {
  source_ = source;
  SetUp();
  return true;
}

void Hall::SetUp() {
  appliedRoomSize_ = roomSize.get();
  const double roomSeconds = appliedRoomSize_ / 1000.0;
  for (Channel& channel : channels_) {
    channel.history.fill(0.0f);
    for (int i = 0; i < kLines; ++i) {
      Line& line = channel.lines[i];
      // The length comes from the delay time, with a floor of kFirstCell + 1 cells, so the
      // starting index is always inside the line.
      const int length = std::max(kFirstCell + 1,
                                  static_cast<int>(kLineSeconds[i] * kSampleRate - 2.5));
      line.cells.assign(length, 0.0f);
      line.index = kFirstCell;
      const double reverbTime = i < kCombs ? roomSeconds : kAllpassTimes[i - kCombs];
      // Each pass through a line scales by the factor that reaches 0.001 after the reverberation
      // time. With roomSize 1000, the first comb gets 0.001^0.0297, about 0.81, and the first
      // allpass 0.001^(0.005/0.096835), about 0.70.
      line.gain = static_cast<float>(std::pow(0.001, kLineSeconds[i] / reverbTime));
    }
  }
}

int16_t Hall::ProcessSample(Channel& ch, int16_t x, float damping, double dry, double wet) {
  std::copy_backward(ch.history.begin(), ch.history.end() - 1, ch.history.end());
  ch.history[0] = x * 0.8f;
  float e = 0.0f;
  for (int k = 0; k < 7; ++k) e += kInputLowPass[k] * ch.history[k];
  // The damping blends the raw sample with the filtered one; 1000 thousandths uses only the
  // filtered value, 0 only the raw one.
  const float u = static_cast<float>(TruncToInt32((1.0f - damping) * x + damping * e));

  auto advance = [](Line& line) {
    // Indices wrap back to kFirstCell, not 0, so the cells before it are never visited.
    if (++line.index >= static_cast<int>(line.cells.size())) line.index = kFirstCell;
  };
  float sum = 0.0f;
  // Each comb outputs its stored value and stores that value times its gain plus the new input,
  // which gives one echo per line length.
  for (int i = 0; i < kCombs; ++i) {
    Line& line = ch.lines[i];
    float& cell = line.cells[line.index];
    const float a = cell;
    cell = line.gain * a + u;
    sum += a;
    advance(line);
  }
  float input = sum;
  float y = 0.0f;
  // The first allpass takes the comb sum; the second takes a quarter of the first one's output.
  for (int i = kCombs; i < kLines; ++i) {
    Line& line = ch.lines[i];
    float& cell = line.cells[line.index];
    const float a = cell;
    const float w = input + line.gain * a;
    cell = w;
    y = a - line.gain * w;
    advance(line);
    input = 0.25f * y;
  }
  return ClampTrunc16(dry * x + wet * 1.25 * y);
}

uint32_t Hall::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = Pull(buffer, bytes);
  if (bypassed() || got == 0) return got;
  // A new room size also clears all line memory and the low-pass history.
  if (roomSize.get() != appliedRoomSize_) SetUp();
  const float damping = highDamping.get() / 1000.0f;
  const double dry = level1.get() / 100.0, wet = level2.get() / 100.0;
  for (uint32_t i = 0; i + kBytesPerFrame <= got; i += kBytesPerFrame)
    for (uint32_t ch = 0; ch < 2; ++ch)
      StoreSample(buffer + i + 2 * ch,
                  ProcessSample(channels_[ch], LoadSample(buffer + i + 2 * ch), damping, dry, wet));
  return got;
}

}  // namespace velmora::sonabus

// The recording line's peak meter: every input stream reports the peaks of what it
// records; the mixer reads and clears them.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "streams.h"

namespace velmora::audio::detail {
namespace {

// Magnitudes are capped at 32767, so the most negative 16-bit sample, -32768, reads as full scale,
// the same as the largest positive one.
constexpr uint32_t kPeakMax = 32767;
std::atomic<uint32_t> peakLeft{0};
std::atomic<uint32_t> peakRight{0};

// A failed compare_exchange reloads `seen`, so the loop stops once the stored peak is at or above
// `value`, even if another thread raised it in the meantime; peaks only grow until
// TakeRecordedPeak clears them.
void RaiseTo(std::atomic<uint32_t>& peak, uint32_t value) {
  uint32_t seen = peak.load(std::memory_order_relaxed);
  while (seen < value && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

}  // namespace

void NoteRecordedPeak(const uint8_t* data, uint32_t frames, const PcmFormat& format) {
  uint32_t peaks[2] = {0, 0};
  const uint32_t samples = frames * format.channels;
  for (uint32_t i = 0; i < samples; ++i) {
    int value;
    if (format.bitsPerSample == 8) {
      // 8-bit samples are unsigned around 128, so this puts them on the 16-bit scale: byte 0 gives
      // -32768 and byte 255 gives 32512.
      value = (static_cast<int>(data[i]) - 128) * 256;
    } else {
      value = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    const uint32_t magnitude = std::min<uint32_t>(static_cast<uint32_t>(std::abs(value)), kPeakMax);
    // Samples are interleaved, so in stereo the even indexes go to the left peak and the odd ones
    // to the right.
    uint32_t& peak = peaks[i % format.channels];
    peak = std::max(peak, magnitude);
  }
  // A mono line shows the same peak on both sides.
  if (format.channels == 1) peaks[1] = peaks[0];
  RaiseTo(peakLeft, peaks[0]);
  RaiseTo(peakRight, peaks[1]);
}

void TakeRecordedPeak(uint32_t* left, uint32_t* right) {
  // Each exchange reads and clears its side in one step, so a peak noted at the same time lands
  // either in this reading or in the next.
  const uint32_t l = peakLeft.exchange(0, std::memory_order_relaxed);
  const uint32_t r = peakRight.exchange(0, std::memory_order_relaxed);
  if (left) *left = l;
  if (right) *right = r;
}

}  // namespace velmora::audio::detail

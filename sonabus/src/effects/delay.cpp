/*
 * Stereo echo over the shared ring. Each Read writes the incoming block at the write position,
 * then mixes each frame's dry sample with the samples at the left and right taps and stores a
 * feedback mix back over the input in the ring. After the source ends, silence goes into the ring
 * and output continues until a tap reaches the frozen write position. Connect must succeed before
 * Read, because Read returns 0 while there is no ring.
 */
#include "effects/delay.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace velmora::sonabus {

namespace {
// 176400 bytes per second divided by 1000.
constexpr double kBytesPerMs = 176.4;
}

bool Delay::Connect(SampleSource* source) {
  if (!ring_.allocated()) {
    try {
      ring_.Allocate();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  source_ = source;
  return true;
}

void Delay::ResetPositions() {
  appliedLeftMs_ = leftMs.get();
  appliedRightMs_ = rightMs.get();
  // Example: 100 ms gives 441000 - 17640 = 423360, already a multiple of 4, so the left tap trails
  // the write position by 17640 bytes. The right tap sits 2 bytes later, on the right sample of
  // its frame.
  const int64_t left = FrameRing::FloorToFrame(FrameRing::kStartWrite - appliedLeftMs_ * kBytesPerMs);
  const int64_t right =
      FrameRing::FloorToFrame(FrameRing::kStartWrite - appliedRightMs_ * kBytesPerMs) + 2;
  leftTap_ = FrameRing::Wrap(left);
  rightTap_ = FrameRing::Wrap(right);
  write_ = FrameRing::kStartWrite;
  leftLag_ = FrameRing::kStartWrite - left;
  rightLag_ = FrameRing::kStartWrite - right;
}

void Delay::ResetHistory() {
  if (ring_.allocated()) ring_.Clear();
  ResetPositions();
  ended_ = false;
}

uint32_t Delay::Read(uint8_t* buffer, uint32_t bytes) {
  // Zeroed first, so the early returns below leave silence in the buffer.
  std::memset(buffer, 0, bytes);
  if (!source_ || !ring_.allocated()) return 0;
  if (bypassed()) return source_->Read(buffer, bytes);
  // A new delay time moves the write position back to 2.5 s and places both taps relative to it;
  // the ring is not cleared.
  if (leftMs.get() != appliedLeftMs_ || rightMs.get() != appliedRightMs_) ResetPositions();

  const uint32_t start = write_;
  uint32_t delivered = 0;
  if (!ended_) {
    delivered = std::min(source_->Read(buffer, bytes), bytes);
    // The whole request goes in: what the source did not deliver is silence.
    std::memset(buffer + delivered, 0, bytes - delivered);
    ring_.Write(start, buffer, bytes);
    if (delivered < bytes) ended_ = true;
    // The write position advances only by the bytes delivered. After the short block it stays
    // frozen, and every later block writes silence from that same start.
    write_ = FrameRing::Wrap(int64_t{write_} + delivered);
  } else {
    // While the tail sounds no input comes in.
    ring_.Write(start, nullptr, bytes);
  }

  const double dryL = dryLevelLeft.get() * 0.01, dryR = dryLevelRight.get() * 0.01;
  const double tapL = tapLevelLeft.get() * 0.01, tapR = tapLevelRight.get() * 0.01;
  // Feedback percent is halved, just as the input enters the ring at half level.
  const double fbL = feedbackLeft.get() * 0.005, fbR = feedbackRight.get() * 0.005;
  const uint32_t frames = bytes / kBytesPerFrame;
  for (uint32_t j = 0; j < frames; ++j) {
    const uint32_t offset = j * kBytesPerFrame;
    const uint32_t c = FrameRing::Wrap(int64_t{start} + offset);
    const int16_t xL = ring_.At(c), xR = ring_.At(c + 2);
    const int16_t tL = ring_.At(FrameRing::Wrap(int64_t{leftTap_} + offset));
    const int16_t tR = ring_.At(FrameRing::Wrap(int64_t{rightTap_} + offset));
    const double outL = dryL * xL + tapL * tL;
    const double outR = dryR * xR + tapR * tR;
    double fL = xL * 0.5 + fbL * tL;
    double fR = xR * 0.5 + fbR * tR;
    // An output that clips feeds the clip level back instead of the echo.
    if (outL > 32767) fL = 32767; else if (outL < -32768) fL = -32768;
    if (outR > 32767) fR = 32767; else if (outR < -32768) fR = -32768;
    // A feedback value within ±5 leaves the raw input sample stored in that slot.
    if (std::abs(fL) > 5) ring_.Set(c, ClampTrunc16(fL));
    if (std::abs(fR) > 5) ring_.Set(c + 2, ClampTrunc16(fR));
    StoreSample(buffer + offset, ClampTrunc16(outL));
    StoreSample(buffer + offset + 2, ClampTrunc16(outR));
  }

  // The taps advance by the whole block even after the source ends, so each block brings them
  // bytes - delivered closer to the frozen write position; the lags track that distance.
  leftTap_ = FrameRing::Wrap(int64_t{leftTap_} + bytes);
  rightTap_ = FrameRing::Wrap(int64_t{rightTap_} + bytes);
  // The tail ends when a tap reaches the frozen write position; the block in which that
  // happens still delivers the frames up to that point.
  const int64_t tail = delivered + std::min(leftLag_, rightLag_);
  leftLag_ -= bytes - delivered;
  rightLag_ -= bytes - delivered;
  if (ended_ && (leftLag_ <= 0 || rightLag_ <= 0))
    return static_cast<uint32_t>(std::clamp<int64_t>((tail + 3) / 4 * 4, 0, bytes));
  return bytes;
}

}  // namespace velmora::sonabus

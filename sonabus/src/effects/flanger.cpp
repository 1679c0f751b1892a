/*
 * Flanges stereo 16-bit audio through a ring. Each block from the source is written into the ring.
 * Then every frame mixes the current ring frame (dry) with a frame read at a tap that moves along
 * a sine behind it (wet), and writes a feedback mix back into the current frame. Connect must
 * allocate the ring before Read does anything. A change of delay, rate or depth puts the tap and
 * write positions back to their start. Once the source has run short, Read returns 0 until
 * ResetHistory.
 */
#include "effects/flanger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace velmora::sonabus {

namespace {
constexpr double kBytesPerTenthMs = 17.64;
}

// The ring is allocated only once. On failure the source is left unset, so Read keeps returning 0.
bool Flanger::Connect(SampleSource* source) {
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

void Flanger::ResetPositions() {
  appliedBase_ = baseDelay.get();
  appliedRate_ = sweepRate.get();
  appliedDepth_ = sweepDepth.get();
  // The tap trails the write position by the base delay plus twice the depth; base 30 and depth 5
  // give (30 + 10) * 17.64 = 705.6 bytes, which is floored to a whole frame and wrapped onto the
  // ring.
  const double lag = (static_cast<double>(appliedBase_) + 2.0 * appliedDepth_) * kBytesPerTenthMs;
  tapBase_ = FrameRing::Wrap(FrameRing::FloorToFrame(FrameRing::kStartWrite - lag));
  write_ = FrameRing::kStartWrite;
}

void Flanger::ResetHistory() {
  if (ring_.allocated()) ring_.Clear();
  ResetPositions();
  phase_ = 0;
  ended_ = false;
}

uint32_t Flanger::Read(uint8_t* buffer, uint32_t bytes) {
  std::memset(buffer, 0, bytes);
  if (!source_ || !ring_.allocated()) return 0;
  if (bypassed()) return source_->Read(buffer, bytes);
  if (ended_) return 0;
  if (baseDelay.get() != appliedBase_ || sweepRate.get() != appliedRate_ ||
      sweepDepth.get() != appliedDepth_)
    ResetPositions();

  const uint32_t start = write_;
  // The block is padded with zeros so the ring always receives a full block, but the write
  // position moves on only by what the source delivered.
  const uint32_t delivered = std::min(source_->Read(buffer, bytes), bytes);
  std::memset(buffer + delivered, 0, bytes - delivered);
  ring_.Write(start, buffer, bytes);
  if (delivered < bytes) ended_ = true;
  write_ = FrameRing::Wrap(int64_t{write_} + delivered);

  const double dry = dryLevel.get() * 0.01, wet = wetLevel.get() * 0.01;
  const double depthBytes = sweepDepth.get() * kBytesPerTenthMs;
  const double fb = feedback.get() * (1.0 / 70);
  const double radiansPerFrame = static_cast<double>(appliedRate_) * 2 * std::numbers::pi / 441000;
  const uint32_t frames = bytes / kBytesPerFrame;
  for (uint32_t j = 0; j < frames; ++j) {
    const uint32_t offset = j * kBytesPerFrame;
    const uint32_t c = FrameRing::Wrap(int64_t{start} + offset) / 4 * 4;
    const double s = std::sin(phase_ * radiansPerFrame + std::numbers::pi / 2);
    // Since s runs from -1 to 1, the sweep runs from 0 to twice the depth in bytes, so the delay
    // moves between the base and the base plus twice the depth; the phase starts at the top of the
    // sine, at the shortest delay.
    const int64_t sweep = FrameRing::FloorToFrame(static_cast<double>(TruncToInt32((s + 1) * depthBytes)));
    const uint32_t t = FrameRing::Wrap(sweep + offset + tapBase_) / 4 * 4;
    phase_ = (phase_ + 1) % kPhaseWrap;
    for (uint32_t ch = 0; ch < 4; ch += 2) {
      const double out = ring_.At(t + ch) * wet + ring_.At(c + ch) * dry;
      StoreSample(buffer + offset + ch, ClampTrunc16(out));
      // The current frame keeps half of itself plus the output times feedback/70, so a feedback of
      // 70 feeds the full output back.
      ring_.Set(c + ch, ClampTrunc16(ring_.At(c + ch) * 0.5 + fb * out));
    }
  }
  tapBase_ = FrameRing::Wrap(int64_t{tapBase_} + bytes);
  // The block in which the source ran out still delivers what the source gave.
  return delivered;
}

}  // namespace velmora::sonabus

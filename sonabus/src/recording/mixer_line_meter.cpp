#include "recording/mixer_line_meter.h"

#include <algorithm>

namespace velmora::sonabus {

bool MixerLineMeter::Open(int32_t device) {
  mixer_ = velmora::audio::Mixer::Open(device);
  if (!mixer_) return false;
  // The first reading starts measuring the line, whether or not anything records from it.
  uint32_t left = 0;
  uint32_t right = 0;
  mixer_->RecordingPeak(&left, &right);
  return true;
}

int32_t MixerLineMeter::Peak() {
  if (!mixer_) return 0;
  uint32_t left = 0;
  uint32_t right = 0;
  mixer_->RecordingPeak(&left, &right);
  // The meter is read for one channel, as the line's control gives it.
  return static_cast<int32_t>(std::min<uint32_t>(left, 32767));
}

int32_t MixerLineMeter::Close() {
  if (!mixer_) return kNotOpen;
  mixer_.reset();
  return 0;
}

}  // namespace velmora::sonabus

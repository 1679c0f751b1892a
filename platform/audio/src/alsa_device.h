// The ALSA back end: cards and their PCM devices, streams on any ALSA PCM name, and
// the cards' mixers.
#pragma once

#include <memory>
#include <string>

#include "devices.h"

namespace velmora::audio::detail {

enum class Direction { Playback, Capture };

int AlsaDeviceCount(Direction direction);
// "default" for kDefaultDevice, "plughw:<card>,<device>" for a listed device, empty
// for a device that does not exist.
std::string AlsaPcmName(Direction direction, int index);
std::string AlsaDeviceName(Direction direction, int index);

// Opens any ALSA PCM ("default", "null", "plughw:0,0", ...); nullptr with *result set
// when it cannot be opened or cannot take the format.
std::unique_ptr<PlaybackDevice> OpenAlsaPlayback(const std::string& pcmName,
                                                 const PcmFormat& format, Result* result);
std::unique_ptr<CaptureDevice> OpenAlsaCapture(const std::string& pcmName,
                                               const PcmFormat& format, Result* result);

int AlsaMixerCount();
std::string AlsaMixerName(int index);
std::unique_ptr<Mixer> OpenAlsaMixer(int index);
// The mixer of the card of output device `device` (the first card for the default).
std::unique_ptr<Mixer> OpenAlsaMixerForOutput(int device);

}  // namespace velmora::audio::detail

// The virtual sound card: one output and one input device named "Virtual" that run on
// their own clock, record what is played to a WAV file and record a WAV file or a tone.
#pragma once

#include <memory>
#include <string>

#include "devices.h"

namespace velmora::audio::detail {

inline constexpr const char* kVirtualDeviceName = "Virtual";

std::unique_ptr<PlaybackDevice> OpenVirtualPlayback(const PcmFormat& format,
                                                    const std::string& outPath,
                                                    double speed);
// nullptr with *result set when the input file cannot be read.
std::unique_ptr<CaptureDevice> OpenVirtualCapture(const PcmFormat& format,
                                                  const std::string& inPath, double speed,
                                                  Result* result);
std::unique_ptr<Mixer> OpenVirtualMixer();

}  // namespace velmora::audio::detail

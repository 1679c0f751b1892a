// Output and input streams built on a device of either back end: the buffer queue,
// the stream thread and the hand-back rules live here, once for both back ends.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "devices.h"
#include "velmora/audio.h"

namespace velmora::audio::detail {

// `deviceKey` names the device whose output volume the stream uses: the volume belongs
// to the device, so it outlives the stream and every stream on the device shares it.
std::unique_ptr<OutputStream> MakeOutputStream(std::unique_ptr<PlaybackDevice> device,
                                               const PcmFormat& format,
                                               OutputStream::DoneCallback done,
                                               const std::string& deviceKey);
std::unique_ptr<InputStream> MakeInputStream(std::unique_ptr<CaptureDevice> device,
                                             const PcmFormat& format,
                                             InputStream::FilledCallback filled);

// Formats every back end takes: 8 or 16 bits, 1 or 2 channels, 1 kHz to 384 kHz.
bool FormatSupported(const PcmFormat& format);

// Scales interleaved samples by a per-channel volume 0..kMaxVolume.
void ApplyVolume(uint8_t* data, uint32_t frames, const PcmFormat& format, uint32_t left,
                 uint32_t right);

// The output volume of a device (left in the low 16 bits, right in the high 16 bits).
std::shared_ptr<std::atomic<uint32_t>> DeviceVolume(const std::string& deviceKey);

// Feeds the recording peak meter that Mixer::RecordingPeak reads.
void NoteRecordedPeak(const uint8_t* data, uint32_t frames, const PcmFormat& format);
void TakeRecordedPeak(uint32_t* left, uint32_t* right);

}  // namespace velmora::audio::detail

// Editing the Xing VBR header frame the encoder library builds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::mp3codec {

// CRC-16 with the reflected polynomial 0xA001 and start value 0, as the info tag uses.
uint16_t InfoTagCrc(const uint8_t* data, size_t size);

// Writes `scale` into the VBR scale field of the Xing header in `frame` and, when an
// info tag follows whose checksum was valid, updates that checksum. False when the
// frame holds no Xing header with a VBR scale field.
bool SetVbrScale(uint8_t* frame, size_t size, int32_t scale);

}  // namespace velmora::mp3codec

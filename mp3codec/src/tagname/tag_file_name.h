// File names built from ID3v1 tag fields, and the repair of text-mode transferred files.
#pragma once

#include <cstdint>
#include <string>

#include "mp3codec.h"

namespace velmora::mp3codec {

// Longest name: three 30-character fields, two separators, genre digits and "3".
inline constexpr size_t kTagFileNameMax = 96;

// "artist-album-title" followed by the genre number and the character "3". A field ends
// before the first of two spaces in a row; single spaces become "_".
std::string TagFileName(const Id3v1Tag& tag);

// Copies `sourcePath` to `destinationPath`, dropping each carriage return that directly
// precedes a line feed. MP3_ENCODE_OK, MP3_ENCODE_SOURCE_NOT_OPENED, or
// MP3_ENCODE_TARGET_NOT_CREATED when the destination was not created or not written.
int32_t Uncook(const std::string& sourcePath, const std::string& destinationPath);

}  // namespace velmora::mp3codec

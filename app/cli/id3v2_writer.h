// The ID3v2.4 tag of an MP3 the program has just encoded: all texts in UTF-8 at full
// length, the front cover and user texts (the loudness values), written in front of the
// audio while the MP3 is still at its temporary name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/audio_decoder.h"

namespace velmora::cli {

struct Id3v2Content {
  std::string title;
  std::string artist;
  std::string album;
  std::string year;
  std::string genre;
  std::string comment;
  std::string track;  // "3" or "3/12"
  std::string disc;
  std::string albumArtist;
  std::string composer;
  InputPicture cover;  // no picture when its data is empty
  // TXXX frames: description and value.
  std::vector<std::pair<std::string, std::string>> userTexts;
};

// Puts the tag in front of the MP3 at `mp3Path` (replacing an ID3v2 tag it may have).
// With `keepId3v1` the ID3v1 tag at its end stays as it is, else it is removed.
// Answers an error text, empty on success.
std::string WriteId3v2(const std::string& mp3Path, const Id3v2Content& content, bool keepId3v1);

// Sets TXXX frames (description, value) in the ID3v2 tag the MP3 already has, keeping
// everything else, its ID3v1 tag included. Answers an error text, empty on success.
std::string AddUserTexts(const std::string& mp3Path, const std::vector<std::pair<std::string, std::string>>& texts);

// The picture in a JPEG or PNG file, its type read from its first bytes; an error text
// when the file cannot be read or is neither.
std::string ReadPictureFile(const std::string& path, InputPicture* picture);

}  // namespace velmora::cli

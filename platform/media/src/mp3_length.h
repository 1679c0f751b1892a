// The exact playing length of an MP3 file whose first frame carries a Xing/Info header
// with an encoder delay record (internal to the media layer).
#pragma once

#include <cstdint>
#include <string>

namespace velmora::media::detail {

struct Mp3Length {
  int64_t frames = -1;  // samples per channel once the encoder delay and padding are cut
  uint32_t sampleRate = 0;
};

// frames -1 when the file has no such header (the demuxer's estimate stands then).
Mp3Length ReadMp3Length(const std::string& path);

}  // namespace velmora::media::detail

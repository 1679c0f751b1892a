#include "offline/wave_reader.h"

#include <algorithm>

#include "core/result.h"
#include "core/sample_format.h"

namespace velmora::fxrack {

bool WaveReader::Open(const std::string& path) {
  // Read from the file block by block: an offline pass never needs it all in memory.
  source_.SetCacheAllowed(false);
  return source_.Load(path) == FXRACK_LOADED;
}

bool WaveReader::Read(int64_t position, int64_t frames, float* out) {
  std::fill(out, out + FloatsFor(frames), 0.0f);
  if (frames <= 0 || position < 0 || position >= Frames()) return !source_.readFailed();
  source_.SetPos(static_cast<int32_t>(position));
  source_.Read(static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX)), out);
  return !source_.readFailed();
}

}  // namespace velmora::fxrack

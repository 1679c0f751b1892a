#include "sources/wave_drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/result.h"
#include "sources/file_source.h"

namespace velmora::fxrack {
namespace {

constexpr int64_t kPointsPerPixel = 4;
constexpr uint64_t kWindowBytes = 131072;
constexpr size_t kMaxRun = 10000;

// The point's value: its first sample, averaged with the second channel's for stereo.
float PointValue(const uint8_t* frame, const PcmFormat& format) {
  auto sample = [&](int channel) {
    if (format.bits == 16) {
      int16_t s;
      std::memcpy(&s, frame + 2 * channel, sizeof s);
      return static_cast<float>(s) / 32768.0f;
    }
    return (static_cast<float>(frame[channel]) - 128.0f) / 128.0f;
  };
  return format.channels == 2 ? (sample(0) + sample(1)) / 2.0f : sample(0);
}

}  // namespace

int32_t DrawWaveFile(const char* path, const FxrackCanvas* canvas, int32_t width,
                     int32_t height) {
  if (!canvas || !canvas->polyline) return FXRACK_NULL_HANDLE;
  FileSource file;
  file.SetCacheAllowed(false);
  const int32_t loaded = file.Load(path ? path : "");
  if (loaded != FXRACK_LOADED) return loaded;
  if (width <= 0) return FXRACK_OK;
  const FileSource::Layout layout = file.layout();
  const uint32_t blockAlign = layout.format.BlockAlign();
  const int64_t points = int64_t{width} * kPointsPerPixel;
  // Evenly spaced through the data in steps of whole 4-byte units (a multiple of every
  // frame size); a file too short for that many points gets one point per frame.
  uint64_t step = layout.dataBytes / static_cast<uint64_t>(points);
  step -= step % 4;
  step = std::max<uint64_t>(step, blockAlign);

  std::vector<uint8_t> window;
  uint64_t windowStart = 0;
  std::vector<FxrackPoint> run;
  run.reserve(kMaxRun);
  for (int64_t j = 0; j < points; ++j) {
    const uint64_t offset = static_cast<uint64_t>(j) * step;
    if (offset + blockAlign > layout.dataBytes) break;
    if (window.empty() || offset < windowStart ||
        offset + blockAlign > windowStart + window.size()) {
      windowStart = offset;
      window.resize(std::min<uint64_t>(kWindowBytes, layout.dataBytes - offset));
      if (!file.ReadData(windowStart, window.data(), window.size())) break;
    }
    const float value = PointValue(window.data() + (offset - windowStart), layout.format);
    run.push_back({static_cast<int32_t>(j / kPointsPerPixel),
                   static_cast<int32_t>((1.0f - value) * static_cast<float>(height) / 2.0f)});
    if (run.size() == kMaxRun) {
      canvas->polyline(canvas->user, run.data(), static_cast<int32_t>(run.size()));
      // The next run starts where this one ended, so the line has no gap.
      const FxrackPoint last = run.back();
      run.assign(1, last);
    }
  }
  if (run.size() > 1)
    canvas->polyline(canvas->user, run.data(), static_cast<int32_t>(run.size()));
  return FXRACK_OK;
}

}  // namespace velmora::fxrack

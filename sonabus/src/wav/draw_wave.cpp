/*
 * Loads a WAV file and hands a canvas a polyline of 16 points per column across the given width.
 * Each point is the mean of one frame's two samples, scaled into the height.
 */
#include <cmath>
#include <new>
#include <vector>

#include "core/cd_format.h"
#include "core/sample_math.h"
#include "wav/wav_utilities.h"
#include "wav/wave_file.h"

namespace velmora::sonabus {

namespace {
constexpr int32_t kPointsPerColumn = 16;
}

void DrawWaveform(const char* fileName, WaveCanvas* canvas, int32_t width, int32_t height) {
  if (!canvas || !canvas->polyline || width <= 0) return;
  WaveFile wave;
  if (!wave.Load(fileName)) return;
  // A file with fewer frames than columns gives 0 here, so every point reads the first frame.
  const uint64_t framesPerColumn = (wave.dataSize() / kBytesPerFrame) / static_cast<uint32_t>(width);
  const double yScale = height / 65536.0;
  const int32_t mid = height / 2;
  const int64_t count = int64_t{width} * kPointsPerColumn;
  if (count > INT32_MAX) return;
  std::vector<WavePoint> points;
  try {
    points.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int64_t i = 0; i < count; ++i) {
    // Point i reads the frame at i/16 of a column's frames. With 100 frames per column, i=3 gives
    // 75 bytes, which rounds down to 72: frame 18.
    const uint64_t step = static_cast<uint64_t>(i * 0.0625 * framesPerColumn * 4) / 4 * 4;
    fseeko(wave.file(), static_cast<off_t>(wave.dataOffset() + step), SEEK_SET);
    uint8_t frame[4] = {};
    // The data chunk lies inside the file (checked at load), so the read is whole.
    (void)!std::fread(frame, 1, 4, wave.file());
    const int32_t average = (LoadSample(frame) + LoadSample(frame + 2)) / 2;
    points[i].x = static_cast<int32_t>(i / kPointsPerColumn);
    points[i].y = TruncToInt32(mid - average * yScale);
  }
  canvas->polyline(canvas->user, points.data(), static_cast<int32_t>(count));
}

}  // namespace velmora::sonabus

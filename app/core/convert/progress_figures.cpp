/*
 * Derives the speed and the elapsed and remaining times for the progress dialog from the percent
 * done, the elapsed milliseconds and the file's size.
 */
#include "core/convert/progress_figures.h"

#include <cmath>

#include "core/browser/paths.h"

namespace velmora {

namespace {

// 150000 bytes of source per second count as single speed.
constexpr double kSingleSpeedBytesPerSecond = 150000.0;

QString TimeText(int64_t milliseconds) {
  const TimeParts t = SplitMilliseconds(milliseconds);
  return FormatTime(t.hours, t.minutes, t.seconds);
}

}  // namespace

ProgressFigures ComputeProgressFigures(int percent, int64_t elapsedMs, int64_t fileBytes) {
  ProgressFigures figures;
  // Raised to at least 1 so that the remaining-time division never divides by zero.
  if (percent < 1) percent = 1;
  const double seconds = static_cast<double>(elapsedMs) / 1000.0;
  const double done = percent / 100.0 * static_cast<double>(fileBytes);
  // Example: 50 percent of 3000000 bytes after 5000 ms gives 300000 bytes per second, shown as
  // "2.0 x", with 5000 ms remaining.
  figures.bytesPerSecond = seconds > 0 ? std::llround(done / seconds) : 0;
  figures.speed = QString::number(figures.bytesPerSecond / kSingleSpeedBytesPerSecond, 'f', 1) +
                  QStringLiteral(" x");
  figures.elapsed = TimeText(elapsedMs);
  figures.remaining = TimeText(elapsedMs * (100 - percent) / percent);
  return figures;
}

}  // namespace velmora

// The figures the progress dialog shows at each one-second update of a conversion.
#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

struct ProgressFigures {
  int64_t bytesPerSecond = 0;
  QString speed;      // rate / 150000 with one decimal, then " x"
  QString elapsed;    // "HH:MM:SS"
  QString remaining;  // "HH:MM:SS", extrapolated from the elapsed time and the percent
};

// percent 1..100 of a file of fileBytes after elapsedMs milliseconds.
ProgressFigures ComputeProgressFigures(int percent, int64_t elapsedMs, int64_t fileBytes);

}  // namespace velmora

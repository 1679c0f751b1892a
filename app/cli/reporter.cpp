/*
 * Formats the run's figures into a one-line progress bar and keeps the tally of finished files.
 * Reporter writes per-file lines to one stream and the bar to another; each line erases the bar
 * first and redraws the last bar after it, so the bar stays on the bottom line of the terminal.
 * Counts and failures feed Summary, and every file's end also goes to the manifest when one is
 * set. Summary turns the bar off, so nothing is redrawn after the totals.
 */
#include "cli/reporter.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>

#include "cli/manifest.h"

namespace velmora::cli {

namespace {

// Each of the 20 cells stands for 5% of the bytes.
constexpr int kBarCells = 20;
constexpr int kDefaultWidth = 79;
constexpr double kMegabyte = 1024.0 * 1024.0;

std::string Clock(double seconds) {
  // Negative times are clamped to zero; for example, 3725 s prints as "01:02:05", and hours beyond
  // 99 simply print with more digits.
  const long long total = std::llround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace

std::string ProgressLine(const RunFigures& f, int width) {
  // Progress is measured by input bytes, not by files. For example, 12 of 27 MB gives 0.444, so 8
  // cells are filled (truncated) and 44% is shown.
  const double fraction =
      f.bytesTotal > 0 ? std::clamp(static_cast<double>(f.bytesDone) / f.bytesTotal, 0.0, 1.0) : 0.0;
  const int filled = static_cast<int>(fraction * kBarCells);
  std::string line(1, '[');
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarCells - filled), '-');
  line += ']';
  char text[160];
  std::snprintf(text, sizeof text, " %3d%% %d/%d files %.1f/%.1f MB", static_cast<int>(fraction * 100),
                f.filesDone, f.filesTotal, f.bytesDone / kMegabyte, f.bytesTotal / kMegabyte);
  line += text;
  // The speed is shown only after half a second and once some sound is done; for example, 85 s of
  // sound in 10 s gives "8.5x real time".
  if (f.elapsedSeconds > 0.5 && f.audioSecondsDone > 0) {
    std::snprintf(text, sizeof text, " %.1fx real time", f.audioSecondsDone / f.elapsedSeconds);
    line += text;
  }
  // Remaining time is elapsed × (1 − f) / f; for example, f = 0.25 after 40 s gives 120 s, shown
  // as "00:02:00 left". Below 0.5% the estimate is left out.
  if (fraction > 0.005 && f.elapsedSeconds > 0.5)
    line.append(" ").append(Clock(f.elapsedSeconds * (1 - fraction) / fraction)).append(" left");
  if (width > 0 && static_cast<int>(line.size()) > width) line.resize(static_cast<std::size_t>(width));
  return line;
}

Reporter::Reporter(std::FILE* lines, std::FILE* barStream, bool bar)
    : lines_(lines), barStream_(barStream), bar_(bar) {}

void Reporter::ClearBar() {
  if (!barShown_) return;
  // The carriage return and the ANSI erase-line sequence wipe the bar's line so the next text
  // starts clean.
  std::fputs("\r\033[K", barStream_);
  std::fflush(barStream_);
  barShown_ = false;
}

void Reporter::DrawBar() {
  // Nothing is drawn before the first Progress call has built a bar.
  if (!bar_ || lastBar_.empty()) return;
  std::fputs(("\r\033[K" + lastBar_).c_str(), barStream_);
  std::fflush(barStream_);
  barShown_ = true;
}

void Reporter::Progress(const RunFigures& figures) {
  if (!bar_) return;
  winsize size{};
  // Uses the terminal's width less one column; when the query fails or reports one column or
  // fewer, 79 is used.
  const int width = ::ioctl(::fileno(barStream_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : kDefaultWidth;
  lastBar_ = ProgressLine(figures, width);
  DrawBar();
}

// Erase, print, redraw: a file line never lands in the middle of the bar.
void Reporter::Line(const std::string& text) {
  ClearBar();
  std::fprintf(lines_, "%s\n", text.c_str());
  std::fflush(lines_);
  DrawBar();
}

void Reporter::Converted(const std::string& source, const std::string& target, double seconds) {
  ++converted_;
  char took[32];
  std::snprintf(took, sizeof took, " (%.1f s)", seconds);
  Line("converted: " + source + " -> " + target + took);
  if (manifest_) manifest_->Add({source, target, ManifestOutcome::Converted, {}, seconds});
}

void Reporter::Skipped(const std::string& source, const std::string& reason) {
  ++skipped_;
  Line("skipped: " + source + ": " + reason);
  if (manifest_) manifest_->Add({source, {}, ManifestOutcome::Skipped, reason, 0});
}

void Reporter::Failed(const std::string& source, const std::string& reason) {
  // Only failures keep their reason, for Summary's list; failed() is the length of this list.
  failures_.emplace_back(source, reason);
  Line("failed: " + source + ": " + reason);
  if (manifest_) manifest_->Add({source, {}, ManifestOutcome::Failed, reason, 0});
}

void Reporter::Summary(bool interrupted) {
  ClearBar();
  // With the bar off, any later Line call prints without redrawing it.
  bar_ = false;
  if (interrupted) std::fprintf(lines_, "interrupted: files in work were removed\n");
  std::fprintf(lines_, "%d converted, %d skipped, %d failed\n", converted_, skipped_, failed());
  for (const auto& [source, reason] : failures_) std::fprintf(lines_, "  failed: %s: %s\n", source.c_str(), reason.c_str());
  std::fflush(lines_);
}

}  // namespace velmora::cli

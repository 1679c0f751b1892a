// What the user sees of a run: on a terminal one progress bar for the whole run and a
// line per finished file; otherwise only the lines. A summary at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmora::cli {

class Manifest;

struct RunFigures {
  int64_t bytesDone = 0;
  int64_t bytesTotal = 0;
  int filesDone = 0;
  int filesTotal = 0;
  double audioSecondsDone = 0;  // sound converted so far
  double elapsedSeconds = 0;
};

// "[#########-----------]  45% 3/10 files 12.0/27.0 MB 8.5x real time 00:00:12 left",
// cut to `width` characters.
std::string ProgressLine(const RunFigures& figures, int width);

class Reporter {
 public:
  // `bar`: draw the progress bar on `barStream` (a terminal).
  Reporter(std::FILE* lines, std::FILE* barStream, bool bar);

  void Progress(const RunFigures& figures);
  void Converted(const std::string& source, const std::string& target, double seconds);
  void Skipped(const std::string& source, const std::string& reason);
  void Failed(const std::string& source, const std::string& reason);
  // Every file's end also goes to the manifest, when there is one.
  void SetManifest(Manifest* manifest) { manifest_ = manifest; }
  // A line that is not about one file (notes, the dry run's list).
  void Line(const std::string& text);
  // The totals and every failure with its reason; clears the bar first.
  void Summary(bool interrupted);

  int converted() const { return converted_; }
  int skipped() const { return skipped_; }
  int failed() const { return static_cast<int>(failures_.size()); }

 private:
  void ClearBar();
  void DrawBar();

  std::FILE* lines_;
  std::FILE* barStream_;
  bool bar_;
  bool barShown_ = false;
  std::string lastBar_;
  int converted_ = 0;
  int skipped_ = 0;
  std::vector<std::pair<std::string, std::string>> failures_;
  Manifest* manifest_ = nullptr;
};

}  // namespace velmora::cli

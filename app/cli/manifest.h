// --manifest FILE: one JSON line per planned file (source, target, outcome, reason,
// seconds, gains), so that a scheduler or a person can see what a run did and redo only
// what failed. The lines go to a temporary beside FILE, which replaces FILE when the run
// ends; files the run did not reach are listed as "not-run".
#pragma once

#include <string>
#include <vector>

#include "cli/plan.h"
#include "fileio/replace.h"

namespace velmora::cli {

enum class ManifestOutcome { Converted, Skipped, Failed, NotRun };

struct ManifestEntry {
  std::string source;
  std::string target;  // empty for an INPUT that could not be read
  ManifestOutcome outcome = ManifestOutcome::Failed;
  std::string reason;
  double seconds = 0;
};

class Manifest {
 public:
  // Creates the temporary beside `path`; false, with the reason, when it cannot.
  bool Open(const std::string& path, const std::vector<PlannedJob>& planned, std::string* error);
  bool isOpen() const { return file_.file() != nullptr; }

  // One file's line. Its target is the planned one unless the entry names another (a
  // renamed target); a converted MP3's ReplayGain values are read from it.
  void Add(ManifestEntry entry);

  // Lists the planned files without a line as not run and puts the file in place.
  bool Finish(std::string* error);

 private:
  void Write(const ManifestEntry& entry);

  fileio::ReplacementFile file_;
  std::string path_;
  struct Pending {
    PlannedJob job;
    bool listed = false;
  };
  std::vector<Pending> planned_;
  bool writeFailed_ = false;
};

// The line of one entry, without its line break; `gains` are the MP3's ReplayGain texts
// by name (track_gain, track_peak, album_gain, album_peak).
std::string ManifestLine(const ManifestEntry& entry,
                         const std::vector<std::pair<std::string, std::string>>& gains);

// The REPLAYGAIN_* TXXX frames of an MP3's ID3v2 tag, named in lower case without the
// prefix, in the tag's order.
std::vector<std::pair<std::string, std::string>> ReplayGainTexts(const std::string& mp3);

}  // namespace velmora::cli

/*
 * Turns each finished job into one JSON object per line, written and flushed at once into a
 * replacement file. For a converted MP3 it reads the REPLAYGAIN_* TXXX frames with TagLib to fill
 * the gains object. Open records the planned jobs. Add marks the first unlisted planned job with
 * the entry's source and fills a missing target from it. Finish writes a not-run line for each
 * planned job still unlisted, then commits the file, or discards it after any write failure. Add
 * and Finish do nothing until Open has succeeded.
 */
#include "cli/manifest.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileio/write.h"

namespace velmora::cli {

namespace {

constexpr char kReplayGainPrefix[] = "REPLAYGAIN_";

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          quoted += escaped;
        } else {
          quoted += c;  // UTF-8 passes as it is
        }
    }
  }
  return quoted + '"';
}

const char* OutcomeName(ManifestOutcome outcome) {
  switch (outcome) {
    case ManifestOutcome::Converted: return "converted";
    case ManifestOutcome::Skipped: return "skipped";
    case ManifestOutcome::Failed: return "failed";
    case ManifestOutcome::NotRun: return "not-run";
  }
  // Reached only by a value outside the four enumerators.
  return "failed";
}

// ASCII letters only, so REPLAYGAIN_TRACK_GAIN minus its prefix becomes track_gain; other bytes
// are left as they are.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::string ManifestLine(const ManifestEntry& entry,
                         const std::vector<std::pair<std::string, std::string>>& gains) {
  char seconds[32];
  // Two decimals: 3.14159 seconds is written as 3.14.
  std::snprintf(seconds, sizeof seconds, "%.2f", entry.seconds);
  std::string line = "{\"source\":" + JsonString(entry.source) + ",\"target\":" + JsonString(entry.target) +
                     ",\"outcome\":\"" + OutcomeName(entry.outcome) + "\",\"reason\":" +
                     JsonString(entry.reason) + ",\"seconds\":" + seconds + ",\"gains\":{";
  // The gains become one JSON object, keys in the order given; a name given twice would repeat its
  // key.
  for (std::size_t i = 0; i < gains.size(); ++i) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely on `"," + std::string`.
    if (i > 0) line += ',';
    line += JsonString(gains[i].first);
    line += ':';
    line += JsonString(gains[i].second);
  }
  line += "}}";
  return line;
}

std::vector<std::pair<std::string, std::string>> ReplayGainTexts(const std::string& mp3) {
  std::vector<std::pair<std::string, std::string>> texts;
  // The false skips reading audio properties; only the tags are needed.
  TagLib::MPEG::File file(mp3.c_str(), false);
  if (!file.isValid() || !file.hasID3v2Tag()) return texts;
  for (TagLib::ID3v2::Frame* frame : file.ID3v2Tag()->frameList("TXXX")) {
    const auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
    // Field 0 is the description and field 1 the first value, so a frame with no value is skipped.
    if (!text || text->fieldList().size() < 2) continue;
    const std::string name = text->description().to8Bit(true);
    // An rfind at position 0 is a starts-with test.
    if (name.rfind(kReplayGainPrefix, 0) != 0) continue;
    // A REPLAYGAIN_ALBUM_PEAK frame holding 0.988553 becomes (album_peak, 0.988553), both texts in
    // UTF-8.
    texts.emplace_back(Lower(name.substr(std::strlen(kReplayGainPrefix))), text->fieldList()[1].to8Bit(true));
  }
  return texts;
}

bool Manifest::Open(const std::string& path, const std::vector<PlannedJob>& planned, std::string* error) {
  // Cleared so that a failure which leaves errno untouched gets the fixed reason, not a stale one.
  errno = 0;
  if (!file_.Open(path)) {
    *error = "cannot write the manifest " + path + ": " +
             (errno != 0 ? std::strerror(errno) : "its folder is not writable or it is not a regular file");
    return false;
  }
  path_ = path;
  for (const PlannedJob& job : planned) planned_.push_back({job, false});
  return true;
}

void Manifest::Add(ManifestEntry entry) {
  if (!isOpen()) return;
  for (Pending& pending : planned_) {
    // Matching is by source text. Two entries with the same source mark two planned jobs in turn,
    // and an entry that matches none is still written.
    if (pending.listed || pending.job.source.string() != entry.source) continue;
    pending.listed = true;
    if (entry.target.empty()) entry.target = pending.job.target.string();
    break;
  }
  Write(entry);
}

void Manifest::Write(const ManifestEntry& entry) {
  // Only a converted entry gets gains, read back from the MP3 at its target path, so the line
  // shows what that file's tag holds.
  const auto gains = entry.outcome == ManifestOutcome::Converted ? ReplayGainTexts(entry.target)
                                                                  : std::vector<std::pair<std::string, std::string>>{};
  const std::string line = ManifestLine(entry, gains) + "\n";
  // Flushed after each line so the temporary holds every line written so far. A single failed
  // write is remembered, and Finish then discards the whole file.
  if (!fileio::WriteAll(file_.file(), line.data(), line.size()) || std::fflush(file_.file()) != 0)
    writeFailed_ = true;
}

bool Manifest::Finish(std::string* error) {
  // Without an open manifest there is nothing to put in place, which is not an error.
  if (!isOpen()) return true;
  for (Pending& pending : planned_) {
    if (pending.listed) continue;
    pending.listed = true;
    Write({pending.job.source.string(), pending.job.target.string(), ManifestOutcome::NotRun,
           "the run ended before this file", 0});
  }
  // Commit is not tried once a write has failed; in both failure cases the temporary is discarded.
  if (writeFailed_ || !file_.Commit()) {
    file_.Discard();
    *error = "cannot write the manifest " + path_;
    return false;
  }
  return true;
}

}  // namespace velmora::cli

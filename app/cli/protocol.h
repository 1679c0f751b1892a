// The messages between the parent and its worker processes: one line each, fields
// separated by tabs, with backslash, tab and line break escaped so that any file name
// passes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace velmora::cli {

// Parent -> worker: one file to convert.
struct JobMessage {
  int id = 0;
  std::string source;
  std::string target;         // the final MP3 path
  IfExists policy = IfExists::Skip;
  std::string stagingFolder;  // temporary folder beside the target, for the MP3 in work
  std::string scratchFolder;  // temporary folder in the system's temporary folder
};

enum class ReportKind { Started, Progress, Measured, Finished };
// Staged: encoded and tagged, the MP3 waits in its staging folder (at `target`) until
// the album's loudness is known; the parent then moves it into place.
enum class FileOutcome { Converted, Skipped, Failed, Cancelled, Staged };

// Worker -> parent.
struct ReportMessage {
  ReportKind kind = ReportKind::Progress;
  int id = 0;
  double seconds = 0;      // Started: length of the sound
  double fraction = 0;     // Progress: 0..1 of this file
  double peak = 0;         // Measured: the file's true peak
  std::vector<double> blockLoudness;  // Measured: its gating blocks (LUFS)
  FileOutcome outcome = FileOutcome::Failed;  // Finished
  std::string target;      // Finished: where the MP3 went (Staged: where it waits)
  std::string reason;      // Finished: why it was skipped or failed
};

std::string EncodeJob(const JobMessage& job);
std::optional<JobMessage> DecodeJob(const std::string& line);
std::string EncodeReport(const ReportMessage& report);
std::optional<ReportMessage> DecodeReport(const std::string& line);

// Tab-separated fields with escapes, without the line break.
std::string JoinFields(const std::vector<std::string>& fields);
std::vector<std::string> SplitFields(const std::string& line);

}  // namespace velmora::cli

// What a run will do, decided before anything is converted: the inputs found (files,
// folders, walked trees), the MP3 each one becomes and what happens when that MP3
// already exists.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/convert/target_placement.h"

namespace velmora::cli {

// One audio file found among the inputs, and the folder under OUTDIR its MP3 goes to.
struct FoundInput {
  std::filesystem::path source;
  std::filesystem::path relativeFolder;
};

struct WalkProblem {
  std::string input;
  std::string reason;
};

struct WalkResult {
  std::vector<FoundInput> files;
  std::vector<WalkProblem> problems;
};

// A file INPUT is taken whatever its name; a folder gives its audio files (by extension),
// with -r those of every subfolder too, keeping their folders relative to the INPUT.
// Hidden entries, our own temporaries and the output folder itself are never walked.
WalkResult WalkInputs(const std::vector<std::string>& inputs, bool recursive,
                      const std::filesystem::path& outputFolder);

// The INPUTs that are folders holding no audio file of their own but other folders:
// without -r they would give nothing.
std::vector<std::string> FoldersWithOnlyFolders(const std::vector<std::string>& inputs);

// File extensions taken from folders (lower case, with the dot).
bool IsAudioExtension(const std::string& extension);

enum class JobAction { Convert, Skip, Fail };

struct PlannedJob {
  std::filesystem::path source;
  std::filesystem::path target;  // where the finished MP3 goes
  JobAction action = JobAction::Convert;
  bool targetExists = false;     // a file is at the target now (Convert: it is replaced)
  std::string reason;            // Skip and Fail: why
};

// The targets of the walked inputs under `outputFolder` by the policy: an existing target
// is skipped, renamed (" (2)", " (3)", ...) or replaced; a target that is a source of the
// run, or the target of another input, is never replaced.
std::vector<PlannedJob> PlanJobs(const std::vector<FoundInput>& inputs,
                                 const std::filesystem::path& outputFolder, IfExists policy);

// The name of a source without its folder and without its last extension.
std::string StemOf(const std::filesystem::path& source);

// Prefix of every temporary folder the program makes, in OUTDIR and in the system's
// temporary folder.
inline constexpr char kTemporaryPrefix[] = ".velmora-encode-";

}  // namespace velmora::cli

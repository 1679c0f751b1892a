// One file of a worker: its input read (decoded to a temporary WAV file unless it is a
// WAV file the encoder reads itself), converted by the application's conversion call into
// the file's staging folder, tagged there, and the finished MP3 moved to its target by the
// overwrite policy.
#pragma once

#include <atomic>
#include <functional>

#include "cli/options.h"
#include "cli/protocol.h"
#include "core/convert/target_placement.h"
#include "core/shell/settings.h"

namespace velmora::cli {

struct FileConversionContext {
  const Options* options = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  // Receives the Started and Progress reports of the file.
  std::function<void(const ReportMessage&)> report;
};

// The quality dialog's record for the command line's choices.
Mp3QualitySettings QualitySettingsOf(const QualityChoice& choice);

// The conversion's target policy for an --if-exists choice.
TargetPolicy PolicyOf(IfExists ifExists);

// Moves a finished MP3 from its staging folder to the job's target by the overwrite
// policy (a target that appeared meanwhile is skipped or numbered); never onto the source.
ReportMessage PlaceTarget(const std::string& staged, const JobMessage& job);

// Converts one file; the Finished report it answers says how it went.
ReportMessage ConvertFile(const JobMessage& job, const FileConversionContext& context);

}  // namespace velmora::cli

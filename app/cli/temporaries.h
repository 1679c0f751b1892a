// velmora-encode's temporary folders (the staging folder beside a target, the scratch
// folder in $TMPDIR, the probe of OUTDIR). Each is named for the process that made it,
// ".velmora-encode-<pid>-XXXXXX", so that a later run can remove the ones a killed run
// left behind (their process no longer exists) and never touch another run's.
#pragma once

#include <filesystem>
#include <string>

namespace velmora::cli {

// Makes a new temporary folder in `parent`, first removing the stale ones there (once per
// folder in a process); empty, with the reason in *error, when it cannot be made.
std::string MakeTemporaryFolder(const std::filesystem::path& parent, std::string* error);

// Removes the temporary folders in `folder` whose process no longer exists. Folders of
// live processes, and names without a process number, stay.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

}  // namespace velmora::cli

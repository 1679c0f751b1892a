/*
 * Turns the INPUTs into a list of audio files and then into one planned job per file, before
 * anything is converted. WalkInputs takes each INPUT as a single file, as a folder walked by
 * WalkFolder, or as a problem, and keeps the inputs in the order given. PlanJobs then goes through
 * the found files in that order and marks each as Convert, Skip or Fail, so an earlier file claims
 * a shared target before a later one. KeyOf is the shared notion of identity: the walk uses it to
 * leave out the output folder, and the plan uses it to compare sources, targets and claims.
 */
#include "cli/plan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

namespace velmora::cli {

namespace fs = std::filesystem;

namespace {

// Upper bound on the numbers tried when renaming under Rename: the search runs from 2 and stops at
// this number, taking its name even when every name below it is occupied.
constexpr int kMostNumberedNames = 100000;

// Bytes go through unsigned char so that tolower never sees a negative value; ".FLAC" becomes
// ".flac" for the extension check.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The path with symbolic links and ".." resolved as far as it exists; the key under which
// two names of one file compare equal.
std::string KeyOf(const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  // When resolving fails, the key falls back to the lexically normalized absolute path, so
  // "a/../b" and "b" still match although symbolic links are then left unresolved.
  return error ? fs::absolute(path).lexically_normal().string() : resolved.string();
}

// A leading dot covers kTemporaryPrefix too, so the program's own temporary folders are never
// walked or counted as audio.
bool IsHidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

// The iterator is always recursive, and without -r every subfolder is pruned, so only the folder's
// own files are found; files go to a local list first so that each folder's files are appended
// sorted and together.
void WalkFolder(const fs::path& folder, bool recursive, const std::string& outputKey,
                WalkResult& result) {
  std::vector<FoundInput> found;
  std::error_code error;
  // With skip_permission_denied, subfolders that cannot be opened are passed over without a
  // problem entry; only a failure to open the INPUT folder itself is reported.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) {
    result.problems.push_back({folder.string(), "cannot read the folder: " + error.message()});
    return;
  }
  // An error while advancing ends this folder's walk, but the files found up to that point are
  // still sorted and kept.
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) {
      result.problems.push_back({folder.string(), "cannot read the folder: " + error.message()});
      break;
    }
    const fs::directory_entry& entry = *it;
    std::error_code statError;
    // A failed status query counts as "not a folder", and the entry then faces the file checks
    // below.
    if (entry.is_directory(statError)) {
      // Symbolic links to folders are not followed, so a loop cannot trap the walk.
      // The output folder is not walked when it lies inside the INPUT (its MP3 files are
      // this program's); a tree converted into itself is walked whole.
      if (!recursive || IsHidden(entry.path()) || entry.is_symlink(statError) || KeyOf(entry.path()) == outputKey)
        it.disable_recursion_pending();
      continue;
    }
    // is_regular_file follows symbolic links, so a link to an audio file is taken, while a link to
    // a folder was already pruned above.
    if (IsHidden(entry.path()) || !entry.is_regular_file(statError)) continue;
    if (!IsAudioExtension(Lower(entry.path().extension().string()))) continue;
    // A file at the top of the folder gets "." as its relative folder; for example, INPUT "music"
    // with "music/live/a.flac" gives "live".
    found.push_back({entry.path(), entry.path().parent_path().lexically_relative(folder)});
  }
  std::sort(found.begin(), found.end(),
            [](const FoundInput& a, const FoundInput& b) { return a.source < b.source; });
  for (FoundInput& input : found) {
    // An empty relative folder puts the MP3 directly in OUTDIR, the same as for a file given as an
    // INPUT.
    if (input.relativeFolder == ".") input.relativeFolder.clear();
    result.files.push_back(std::move(input));
  }
}

}  // namespace

// The match is exact against the lower-cased extension with its dot; file INPUTs are never checked
// against this list.
bool IsAudioExtension(const std::string& extension) {
  static const std::set<std::string> kExtensions = {
      ".wav", ".wave", ".flac", ".ogg", ".oga", ".opus", ".m4a", ".m4b", ".mp4", ".aac",
      ".aif", ".aiff", ".aifc", ".mp3", ".mp2", ".wma", ".wv", ".ape", ".mka", ".webm",
      ".caf", ".au", ".snd", ".w64", ".ac3", ".alac", ".tta"};
  return kExtensions.count(extension) > 0;
}

// Only the last extension is dropped: "song.live.flac" gives "song.live", "README" stays whole,
// and ".hidden" gives an empty stem.
std::string StemOf(const fs::path& source) {
  const std::string name = source.filename().string();
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Looks only at each folder's first level and skips hidden entries; an empty folder is not listed,
// because it holds no subfolders either.
std::vector<std::string> FoldersWithOnlyFolders(const std::vector<std::string>& inputs) {
  std::vector<std::string> found;
  for (const std::string& input : inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) continue;
    bool audio = false;
    bool folders = false;
    for (fs::directory_iterator it(input, error), end; !error && it != end; it.increment(error)) {
      if (IsHidden(it->path())) continue;
      std::error_code statError;
      if (it->is_directory(statError)) {
        folders = true;
      } else if (it->is_regular_file(statError) && IsAudioExtension(Lower(it->path().extension().string()))) {
        // One audio file is enough to rule the folder out, so the scan stops there.
        audio = true;
        break;
      }
    }
    if (folders && !audio) found.push_back(input);
  }
  return found;
}

// The output folder's key is worked out once and passed to every walk.
WalkResult WalkInputs(const std::vector<std::string>& inputs, bool recursive,
                      const fs::path& outputFolder) {
  WalkResult result;
  const std::string outputKey = KeyOf(outputFolder);
  for (const std::string& input : inputs) {
    std::error_code error;
    // fs::status follows symbolic links, so a link to a folder given as an INPUT is walked as a
    // folder.
    const fs::file_status status = fs::status(input, error);
    if (error || !fs::exists(status)) {
      result.problems.push_back({input, "cannot read: " + (error ? error.message() : "no such file")});
    } else if (fs::is_directory(status)) {
      WalkFolder(input, recursive, outputKey, result);
    } else if (fs::is_regular_file(status)) {
      result.files.push_back({fs::path(input), {}});
    } else {
      result.problems.push_back({input, "not a regular file"});
    }
  }
  return result;
}

// Works in three passes: it maps default targets to their sources, then collects the real sources,
// then decides each job in input order.
std::vector<PlannedJob> PlanJobs(const std::vector<FoundInput>& inputs, const fs::path& outputFolder,
                                 IfExists policy) {
  // An input that is another input's MP3 (a tree converted into itself before) is that
  // input's target, not a source of this run.
  std::map<std::string, fs::path> targetOf;
  for (const FoundInput& input : inputs) {
    // An .mp3 input whose default target is itself is left out of the map. For example, with
    // OUTDIR "a" and inputs "a/x.flac" and "a/x.mp3", the key of "a/x.mp3" maps to "a/x.flac", so
    // x.mp3 is later skipped as its MP3; emplace keeps the first source when two inputs share a
    // target.
    const std::string target = KeyOf(outputFolder / input.relativeFolder / (StemOf(input.source) + ".mp3"));
    if (target != KeyOf(input.source)) targetOf.emplace(target, input.source);
  }
  const auto madeBy = [&](const FoundInput& input) -> const fs::path* {
    const auto made = targetOf.find(KeyOf(input.source));
    return made != targetOf.end() ? &made->second : nullptr;
  };
  std::set<std::string> sources;
  for (const FoundInput& input : inputs)
    if (!madeBy(input)) sources.insert(KeyOf(input.source));
  // Only Convert jobs claim their targets, so a skipped or failed input never blocks a later one.
  std::set<std::string> claimed;  // targets of earlier inputs of this run

  std::vector<PlannedJob> jobs;
  for (const FoundInput& input : inputs) {
    PlannedJob job;
    job.source = input.source;
    if (const fs::path* maker = madeBy(input)) {
      job.target = input.source;
      job.action = JobAction::Skip;
      job.reason = "it is the MP3 of " + maker->string() + " in this run";
      jobs.push_back(std::move(job));
      continue;
    }
    job.target = outputFolder / input.relativeFolder / (StemOf(input.source) + ".mp3");
    std::error_code error;
    const auto occupied = [&](const fs::path& path) {
      const std::string key = KeyOf(path);
      // symlink_status does not follow links, so a dangling link still occupies a name.
      return fs::exists(fs::symlink_status(path, error)) || claimed.count(key) || sources.count(key);
    };
    const std::string key = KeyOf(job.target);
    const bool isSource = sources.count(key) > 0;
    const bool isClaimed = claimed.count(key) > 0;
    job.targetExists = fs::exists(fs::symlink_status(job.target, error));
    // A symbolic link at the target is never a regular file here, so under Overwrite it makes the
    // job fail rather than be replaced.
    const bool regular = fs::is_regular_file(fs::symlink_status(job.target, error));

    // Rename takes precedence over the checks below: a target that is a source, claimed or
    // existing gets the first free numbered name and stays a Convert job.
    if (policy == IfExists::Rename && occupied(job.target)) {
      const fs::path base = job.target;
      int k = 2;
      while (k < kMostNumberedNames && occupied(NumberedName(base, k))) ++k;
      job.target = NumberedName(base, k);
      job.targetExists = false;
    } else if (isSource) {
      job.action = policy == IfExists::Skip ? JobAction::Skip : JobAction::Fail;
      job.reason = "the target " + job.target.string() + " is a source of this run";
    } else if (isClaimed) {
      job.action = JobAction::Fail;
      job.reason = "another input of this run has the same target " + job.target.string();
    } else if (job.targetExists && policy == IfExists::Skip) {
      job.action = JobAction::Skip;
      job.reason = "the target exists: " + job.target.string();
    } else if (job.targetExists && !regular) {
      job.action = JobAction::Fail;
      job.reason = "the target exists and is not a regular file: " + job.target.string();
    }
    if (job.action == JobAction::Convert) claimed.insert(KeyOf(job.target));
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace velmora::cli

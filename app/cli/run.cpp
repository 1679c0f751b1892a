/*
 * Carries one run of the program from its arguments to its exit code. The same executable serves
 * as a worker when kWorkerVariable is in the environment; otherwise it checks the options, walks
 * the INPUTs, plans the jobs, keeps this share's part and opens the manifest. A dry run only lists
 * the plan; a real run reports the planned skips and failures, checks the encoder library and
 * OUTDIR, hands the Convert jobs to the worker pool, then prints the summary and finishes the
 * manifest. Unreadable INPUTs and failed jobs give kExitSomeFailed, and an interrupt gives
 * kExitInterrupted.
 */
#include "cli/run.h"

#include <stdlib.h>
#include <unistd.h>

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "cli/id3v2_writer.h"
#include "cli/manifest.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "cli/reporter.h"
#include "cli/share.h"
#include "cli/tag_fields.h"
#include "cli/temporaries.h"
#include "cli/worker.h"
#include "cli/worker_pool.h"
#include "core/shell/binder.h"

namespace velmora::cli {

namespace fs = std::filesystem;

namespace {

void Complain(const std::string& text) { std::fprintf(stderr, "velmora-encode: %s\n", text.c_str()); }

int UsageError(const std::string& text) {
  Complain(text);
  std::fprintf(stderr, "Try 'velmora-encode --help' for more information.\n");
  return kExitUsage;
}

std::string ScratchRoot() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to "/tmp".
  return tmp && *tmp ? tmp : "/tmp";
}

// The library is looked for where the desktop program looks for it; its absence ends
// the run before anything is touched.
bool EncoderLibraryPresent(std::string* error) {
  QString message;
  // Resolving a single entry point shows that the library loads; on failure the loader's message,
  // with its whitespace collapsed, becomes the error.
  if (BoundLibrary::Get(QString::fromLatin1(kMp3CodecLibrary)).Resolve("MP3InitStream", &message))
    return true;
  *error = message.simplified().toStdString();
  return false;
}

// Creates OUTDIR when missing and proves that files can be made in it.
bool OutputFolderWritable(const fs::path& folder, std::string* error) {
  std::error_code ec;
  // create_directories succeeds without error when the folder already exists.
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "cannot create the output folder " + folder.string() + ": " + ec.message();
    return false;
  }
  std::string reason;
  // Creating and removing a real temporary folder tests write access where the staging folders
  // will go.
  const std::string probe = MakeTemporaryFolder(folder, &reason);
  if (probe.empty()) {
    *error = "cannot write to the output folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  ::rmdir(probe.c_str());
  return true;
}

void ReportPlanned(const PlannedJob& job, Reporter& reporter) {
  // Convert jobs report nothing here; they are reported when their worker finishes.
  if (job.action == JobAction::Skip) reporter.Skipped(job.source.string(), job.reason);
  if (job.action == JobAction::Fail) reporter.Failed(job.source.string(), job.reason);
}

// Lists what a run would do, then sums it up; `unreadable` inputs count as failures.
int DryRun(const std::vector<PlannedJob>& jobs, const std::vector<WalkProblem>& unreadable, Reporter& reporter) {
  int writes = 0;
  int replaces = 0;
  int skips = 0;
  int failures = 0;
  for (const WalkProblem& problem : unreadable) {
    reporter.Line("would fail: " + problem.input + ": " + problem.reason);
    ++failures;
  }
  for (const PlannedJob& job : jobs) {
    const std::string source = job.source.string();
    switch (job.action) {
      case JobAction::Convert:
        // A replacement is counted both as a write and in the replaces figure, so the summary
        // reads "N would be written (M replacing a file)".
        reporter.Line((job.targetExists ? "would replace (exists): " : "would write: ") + source +
                      " -> " + job.target.string());
        ++writes;
        if (job.targetExists) ++replaces;
        break;
      case JobAction::Skip:
        reporter.Line("would skip: " + source + ": " + job.reason);
        ++skips;
        break;
      case JobAction::Fail:
        reporter.Line("would fail: " + source + ": " + job.reason);
        ++failures;
        break;
    }
  }
  reporter.Line("dry run: " + std::to_string(writes) + " would be written (" + std::to_string(replaces) +
                " replacing a file), " + std::to_string(skips) + " skipped, " + std::to_string(failures) +
                " failed; nothing was written");
  // Unreadable INPUTs count as failures too, so they also make the dry run exit with
  // kExitSomeFailed.
  return failures > 0 ? kExitSomeFailed : kExitOk;
}

// What the command line asks that cannot be done, found before any work: a cover picture
// that cannot be read, or a folder given without -r that holds only folders.
std::string CheckBeforeWork(const Options& options) {
  // Only the first failing check is returned, in this order: genre, cover, then folders; the loop
  // below returns on the first folder it finds.
  if (options.tags.genre && !ResolveGenre(*options.tags.genre))
    return "--genre takes a number from 0 to 147 or a genre name, not \"" + *options.tags.genre + "\"";
  if (!options.coverFile.empty()) {
    InputPicture picture;
    if (std::string error = ReadPictureFile(options.coverFile, &picture); !error.empty()) return "--cover: " + error;
  }
  if (!options.recursive) {
    for (const std::string& folder : FoldersWithOnlyFolders(options.inputs))
      return folder + " holds no audio files, only folders; -r converts the files in its folders";
  }
  return {};
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments) {
  // arguments[0] is the program name and is left out of parsing.
  const ParseResult parsed =
      ParseCommandLine(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  if (!parsed.options) return UsageError(parsed.error);
  const Options& options = *parsed.options;
  // The worker check comes after parsing and before help and version, so a worker runs with the
  // same options as its parent.
  if (std::getenv(kWorkerVariable)) return RunWorker(options);
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::fputs(VersionText().c_str(), stdout);
    return kExitOk;
  }
  if (const std::string error = CheckBeforeWork(options); !error.empty()) return UsageError(error);
  // Interrupt handlers are in place before any file is written.
  InstallInterruptHandlers();

  // The bar goes to standard error only when that is a terminal; per-file lines always go to
  // standard output.
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  Reporter reporter(stdout, stderr, terminal);
  const fs::path outputFolder(options.outputFolder);
  WalkResult walk = WalkInputs(options.inputs, options.recursive, outputFolder);
  // Every share makes the plan of the whole collection and keeps its part; an input that
  // cannot be read is the first share's to report.
  std::vector<PlannedJob> planned = PlanJobs(walk.files, outputFolder, options.ifExists);
  if (options.shard) {
    planned = JobsOfShare(std::move(planned), *options.shard);
    // Every share reports the same unreadable INPUTs, so only share 1 keeps them and they are not
    // counted more than once across shares.
    if (options.shard->index != 1) walk.problems.clear();
  }

  Manifest manifest;
  // The manifest is opened with the plan after sharding, so it holds only this share's jobs, and a
  // dry run opens none.
  if (!options.manifestFile.empty() && !options.dryRun) {
    std::string error;
    if (!manifest.Open(options.manifestFile, planned, &error)) return UsageError(error);
    reporter.SetManifest(&manifest);
  }
  for (const std::string& note : options.notes) Complain("note: " + note);
  if (options.dryRun) {
    if (!options.manifestFile.empty()) Complain("note: a dry run writes no manifest");
    return DryRun(planned, walk.problems, reporter);
  }

  // Unreadable INPUTs are reported as failures before the planned jobs.
  for (const WalkProblem& problem : walk.problems) reporter.Failed(problem.input, problem.reason);
  std::vector<PlannedJob> toConvert;
  for (PlannedJob& job : planned) {
    if (job.action == JobAction::Convert) {
      toConvert.push_back(std::move(job));
    } else {
      ReportPlanned(job, reporter);
    }
  }

  bool interrupted = false;
  // The library and the folder are checked only when something is to be converted, so a run where
  // every file is skipped needs neither.
  if (!toConvert.empty()) {
    std::string error;
    if (!EncoderLibraryPresent(&error)) {
      Complain(error);
      for (const PlannedJob& job : toConvert) reporter.Failed(job.source.string(), "the encoder library is missing");
      toConvert.clear();
    } else if (!OutputFolderWritable(outputFolder, &error)) {
      Complain(error);
      for (const PlannedJob& job : toConvert) reporter.Failed(job.source.string(), error);
      toConvert.clear();
    }
  }
  if (!toConvert.empty()) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // hardware_concurrency may return 0, hence the floor of one; the pool never gets more workers
    // than jobs, so with 8 cores and 3 files it starts 3 workers.
    const int workers = std::min(options.jobs > 0 ? options.jobs : cores, static_cast<int>(toConvert.size()));
    interrupted = RunWorkerPool(toConvert, options.ifExists, workers, options.albumGain, arguments, ScratchRoot(), reporter).interrupted;
  }
  // Interrupted() also covers an interrupt that came while no pool was running.
  interrupted = interrupted || Interrupted();
  reporter.Summary(interrupted);
  std::string manifestError;
  // The manifest is finished even after an interrupt, and a failure to write it turns an otherwise
  // clean run into kExitSomeFailed.
  const bool manifestWritten = manifest.Finish(&manifestError);
  if (!manifestWritten) Complain(manifestError);
  // An interrupt takes precedence over failures in the exit code.
  if (interrupted) return kExitInterrupted;
  return reporter.failed() > 0 || !manifestWritten ? kExitSomeFailed : kExitOk;
}

}  // namespace velmora::cli

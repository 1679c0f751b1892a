/*
 * Runs a list of planned conversions as jobs of the worker pool. ConversionJobs hands out queued
 * jobs as encoded messages, turns each worker's report lines into per-job state, and feeds the
 * reporter's progress figures and per-file lines from that state. Each job gets a staging folder
 * in its target's folder and a scratch folder under the scratch root; Finish removes them when the
 * job ends, and Run sweeps any that are left. With album gain, jobs are grouped by source folder:
 * a Staged report parks the MP3 until every member is staged or ended, and then CompleteAlbum tags
 * and places the group. RunWorkerPool installs the signal handlers before building and running the
 * jobs.
 */
#include "cli/worker_pool.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>

#include "cli/file_conversion.h"
#include "cli/id3v2_writer.h"
#include "cli/loudness.h"
#include "cli/protocol.h"
#include "cli/temporaries.h"
#include "cli/worker.h"
#include "core/convert/worker_pool.h"

namespace velmora::cli {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Per-job state, indexed by the job's position in the plan, which is also the id carried by job
// and report messages.
struct JobState {
  bool inWork = false;  // a worker has it
  int64_t bytes = 0;
  double seconds = 0;
  double fraction = 0;
  bool finished = false;
  // Guards Count, so a job's bytes and seconds enter the done totals once even when Finish runs
  // twice for it (first staged, then placed).
  bool counted = false;  // its bytes and sound are in the done figures
  std::string staging;
  std::string scratch;
  Clock::time_point start;
  // Album gain: the album the job belongs to, its measure, and its MP3 while it waits in
  // the staging folder for the rest of the album.
  int album = -1;
  // Set by a Measured report; CompleteAlbum uses only staged members that are also measured.
  bool measured = false;
  double peak = 0;
  std::vector<double> blockLoudness;
  std::string staged;
};

// Clears the string after removing, so a second call for the same folder does nothing; removal
// errors are ignored.
void RemoveFolder(std::string& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  folder.clear();
}

// The run's files as jobs of the worker pool: each gets a staging folder beside its target
// and a scratch folder, its worker's reports become the progress bar and the per-file
// lines, and every temporary folder goes whatever way the file or the run ends.
class ConversionJobs : public WorkerPoolClient {
 public:
  // A source whose size cannot be read counts as 0 bytes. Every job is queued in plan order.
  ConversionJobs(const std::vector<PlannedJob>& jobs, IfExists policy, bool albumGain, std::string scratchRoot,
                 Reporter& reporter)
      : jobs_(jobs), scratchRoot_(std::move(scratchRoot)), reporter_(reporter), states_(jobs.size()),
        policy_(policy) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      std::error_code error;
      const auto size = fs::file_size(jobs[i].source, error);
      states_[i].bytes = error ? 0 : static_cast<int64_t>(size);
      totalBytes_ += states_[i].bytes;
      queue_.push_back(static_cast<int>(i));
    }
    if (albumGain) GroupAlbums();
  }

  PoolResult Run(const std::vector<std::string>& arguments, std::size_t workers) {
    started_ = Clock::now();
    // With no jobs no pool starts, and the result only carries the current interrupt flag.
    if (jobs_.empty()) return PoolResult{WorkerPoolInterrupted()};
    // Never more workers than jobs: 8 workers for 3 jobs start 3 processes.
    WorkerPool pool(arguments, kWorkerVariable, std::min(workers, jobs_.size()));
    const bool interrupted = pool.Run(*this);
    // Runs after the pool ends, so folders left by an interrupt or an album that never completed
    // are removed here, staged MP3s included.
    for (JobState& state : states_) {
      RemoveFolder(state.staging);
      RemoveFolder(state.scratch);
    }
    return PoolResult{interrupted};
  }

  // A job whose folders cannot be made fails at once and the loop goes on to the next one, so
  // nullopt is returned only once the queue is empty.
  std::optional<WorkerJob> NextJob() override {
    while (!queue_.empty()) {
      const int index = queue_.front();
      queue_.pop_front();
      const PlannedJob& job = jobs_[static_cast<std::size_t>(index)];
      JobState& state = states_[static_cast<std::size_t>(index)];
      std::string error;
      std::error_code folderError;
      fs::create_directories(job.target.parent_path(), folderError);
      if (folderError) error = "cannot create the folder " + job.target.parent_path().string() + ": " + folderError.message();
      // The staging folder is made only after the target's folder exists, and the scratch folder
      // only after the staging folder succeeded.
      if (error.empty()) state.staging = MakeTemporaryFolder(job.target.parent_path(), &error);
      if (error.empty()) state.scratch = MakeTemporaryFolder(scratchRoot_, &error);
      if (!error.empty()) {
        Finish(index, FileOutcome::Failed, job.target.string(), error);
        continue;
      }
      const JobMessage message{index, job.source.string(), job.target.string(), policy_,
                               state.staging, state.scratch};
      // The start time here is what Finish later reports as the time the file took.
      state.start = Clock::now();
      state.inWork = true;
      return WorkerJob{index, EncodeJob(message)};
    }
    return std::nullopt;
  }

  bool JobsWaiting() const override { return !queue_.empty(); }

  // Lines that do not decode or whose id is outside the plan are ignored. True only for a Finished
  // report whose id is the job this worker holds.
  bool HandleLine(const std::string& line, int jobInWork) override {
    const std::optional<ReportMessage> report = DecodeReport(line);
    if (!report || report->id < 0 || report->id >= static_cast<int>(states_.size())) return false;
    JobState& state = states_[static_cast<std::size_t>(report->id)];
    switch (report->kind) {
      case ReportKind::Started:
        state.seconds = report->seconds;
        break;
      case ReportKind::Progress:
        // The fraction is clamped to [0, 1]: a reported 1.3 becomes 1, and -0.2 becomes 0.
        state.fraction = std::min(1.0, std::max(0.0, report->fraction));
        break;
      case ReportKind::Measured:
        state.measured = true;
        state.peak = report->peak;
        state.blockLoudness = report->blockLoudness;
        break;
      case ReportKind::Finished:
        Finish(report->id, report->outcome, report->target, report->reason);
        return report->id == jobInWork;
    }
    return false;
  }

  // An interrupted job ends as Cancelled, which adds no file count and no line; any other loss is
  // a failure with the pool's description.
  void JobLost(int id, bool interrupted, const std::string& how) override {
    if (interrupted) Finish(id, FileOutcome::Cancelled, {}, {});
    else Finish(id, FileOutcome::Failed, {}, how);
  }

  void NoWorkers(const std::string& reason) override { FailQueue(reason); }

  void Tick() override { reporter_.Progress(Figures()); }

 private:
  // Each queued job counts as done and failed. Its album is checked afterwards, because a failed
  // member no longer holds the album back.
  void FailQueue(const std::string& reason) {
    while (!queue_.empty()) {
      const int index = queue_.front();
      queue_.pop_front();
      states_[static_cast<std::size_t>(index)].finished = true;
      ++filesDone_;
      reporter_.Failed(jobs_[static_cast<std::size_t>(index)].source.string(), reason);
      if (const int album = states_[static_cast<std::size_t>(index)].album; album >= 0) CompleteAlbum(album);
    }
  }

  // The inputs of one source folder are one album.
  void GroupAlbums() {
    std::vector<fs::path> folders;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
      const fs::path folder = jobs_[i].source.parent_path();
      auto found = std::find(folders.begin(), folders.end(), folder);
      if (found == folders.end()) {
        folders.push_back(folder);
        albums_.emplace_back();
        found = folders.end() - 1;
      }
      const auto album = static_cast<std::size_t>(found - folders.begin());
      states_[i].album = static_cast<int>(album);
      albums_[album].members.push_back(static_cast<int>(i));
    }
  }

  // Skipped and failed files add only their bytes; their sound does not count as converted audio.
  void Count(JobState& state, bool withSound) {
    if (state.counted) return;
    state.counted = true;
    doneBytes_ += state.bytes;
    if (withSound) doneSeconds_ += state.seconds;
  }

  // Two paths: a first Staged report for an unfinished album member keeps its staging folder and
  // waits; every other outcome removes both folders and ends the job once.
  void Finish(int index, FileOutcome outcome, const std::string& target, const std::string& reason) {
    JobState& state = states_[static_cast<std::size_t>(index)];
    state.inWork = false;
    if (outcome == FileOutcome::Staged && !state.finished && state.album >= 0 && state.staged.empty()) {
      // Encoded; its MP3 waits in the staging folder until the album is complete.
      RemoveFolder(state.scratch);
      state.staged = target;
      state.fraction = 1;
      // Counted at staging time; when CompleteAlbum later finishes the job, the counted flag keeps
      // it from being added again.
      Count(state, true);
      CompleteAlbum(state.album);
      return;
    }
    RemoveFolder(state.staging);
    RemoveFolder(state.scratch);
    state.staged.clear();
    // A job that has already ended (failed from the queue, say) gets no second line.
    if (state.finished) return;
    state.finished = true;
    state.fraction = 1;
    const std::string source = jobs_[static_cast<std::size_t>(index)].source.string();
    const double took = std::chrono::duration<double>(Clock::now() - state.start).count();
    switch (outcome) {
      case FileOutcome::Converted:
        ++filesDone_;
        Count(state, true);
        reporter_.Converted(source, target, took);
        break;
      case FileOutcome::Skipped:
        ++filesDone_;
        Count(state, false);
        reporter_.Skipped(source, reason);
        break;
      case FileOutcome::Failed:
      case FileOutcome::Staged:  // a staged report the run cannot use
        ++filesDone_;
        Count(state, false);
        reporter_.Failed(source, outcome == FileOutcome::Failed ? reason : "the MP3 was staged outside an album run");
        break;
      // A cancelled job is marked finished but adds no file to the done count and no line.
      case FileOutcome::Cancelled:
        break;
    }
    // Any end of a member can be the last one the album waits for.
    if (state.album >= 0) CompleteAlbum(state.album);
  }

  // Once every file of the album is staged or has ended, the album's gain and peak go
  // into each staged MP3, which then moves into place. Not after an interrupt: the
  // staged files go with their staging folders.
  void CompleteAlbum(int album) {
    Album& group = albums_[static_cast<std::size_t>(album)];
    // After an interrupt no album is placed; Run removes the staged files together with their
    // staging folders.
    if (group.done || WorkerPoolInterrupted()) return;
    std::vector<double> blocks;
    double peak = 0;
    for (const int member : group.members) {
      const JobState& state = states_[static_cast<std::size_t>(member)];
      // A member that is neither staged nor ended means the album is not complete yet, so nothing
      // is placed.
      if (!state.finished && state.staged.empty()) return;  // still to come
      // Members that ended without staging, and staged members with no measure, add nothing to the
      // album's loudness or peak.
      if (state.staged.empty() || !state.measured) continue;
      blocks.insert(blocks.end(), state.blockLoudness.begin(), state.blockLoudness.end());
      peak = std::max(peak, state.peak);
    }
    // Set before the placing loop, because each Finish below calls CompleteAlbum again; the flag
    // makes those calls return at once.
    group.done = true;
    std::vector<std::pair<std::string, std::string>> texts;
    // When GatedLoudness gives no value (for instance with no blocks at all), texts stays empty
    // and the MP3 files are placed without album tags.
    if (const std::optional<double> loudness = GatedLoudness(blocks))
      texts = {{"REPLAYGAIN_ALBUM_GAIN", ReplayGainText(*loudness)}, {"REPLAYGAIN_ALBUM_PEAK", ReplayPeakText(peak)}};
    for (const int member : group.members) {
      JobState& state = states_[static_cast<std::size_t>(member)];
      if (state.finished || state.staged.empty()) continue;
      // A copy, because Finish clears state.staged.
      const std::string staged = state.staged;
      if (std::string error = texts.empty() ? std::string() : AddUserTexts(staged, texts); !error.empty()) {
        Finish(member, FileOutcome::Failed, {}, error);
        continue;
      }
      const PlannedJob& job = jobs_[static_cast<std::size_t>(member)];
      // The scratch field is empty because scratch folders are removed at staging; the placement's
      // outcome then ends the job through Finish.
      const ReportMessage placed = PlaceTarget(
          staged, JobMessage{member, job.source.string(), job.target.string(), policy_, state.staging, {}});
      Finish(member, placed.outcome, placed.target, placed.reason);
    }
  }

  // Done totals plus the partial share of each job in work: a 10,000,000-byte file at fraction
  // 0.25 adds 2,500,000 bytes. Staged jobs are no longer in work and sit in the done totals.
  RunFigures Figures() const {
    RunFigures figures;
    figures.bytesTotal = totalBytes_;
    figures.filesTotal = static_cast<int>(jobs_.size());
    figures.filesDone = filesDone_;
    figures.bytesDone = doneBytes_;
    figures.audioSecondsDone = doneSeconds_;
    for (const JobState& state : states_) {
      if (!state.inWork) continue;
      figures.bytesDone += static_cast<int64_t>(state.fraction * state.bytes);
      figures.audioSecondsDone += state.fraction * state.seconds;
    }
    figures.elapsedSeconds = std::chrono::duration<double>(Clock::now() - started_).count();
    return figures;
  }

  const std::vector<PlannedJob>& jobs_;
  std::string scratchRoot_;
  Reporter& reporter_;
  std::vector<JobState> states_;
  IfExists policy_;
  std::deque<int> queue_;
  // One album's jobs, in plan order, and whether its files have been handled.
  struct Album {
    std::vector<int> members;
    bool done = false;
  };
  std::vector<Album> albums_;
  int64_t totalBytes_ = 0;
  int64_t doneBytes_ = 0;
  double doneSeconds_ = 0;
  int filesDone_ = 0;
  Clock::time_point started_;
};

}  // namespace

void InterruptPool() { InterruptWorkerPool(); }

// PrepareWorkerPoolInterrupt is called before any handler is installed, so a signal can only
// arrive after it. Each handler calls InterruptWorkerPool.
void InstallInterruptHandlers() {
  PrepareWorkerPoolInterrupt();
  struct sigaction action {};
  action.sa_handler = [](int) { InterruptWorkerPool(); };
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() { return WorkerPoolInterrupted(); }

// A worker count below 1 is raised to 1.
PoolResult RunWorkerPool(const std::vector<PlannedJob>& jobs, IfExists policy, int workers, bool albumGain,
                         const std::vector<std::string>& arguments, const std::string& scratchRoot,
                         Reporter& reporter) {
  InstallInterruptHandlers();
  ConversionJobs conversion(jobs, policy, albumGain, scratchRoot, reporter);
  return conversion.Run(arguments, static_cast<std::size_t>(std::max(1, workers)));
}

}  // namespace velmora::cli

#include "cli/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "cli/worker.h"
#include "fileio/write.h"

extern char** environ;

namespace velmora::cli {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPollMs = 200;
// How long a worker may take to end after its input closed or it was interrupted, before
// it is killed; a file in work is then cleaned up by the parent.
constexpr auto kWorkerEndGrace = std::chrono::seconds(30);

std::atomic<bool> poolInterrupted{false};
// The self-pipe that wakes the poll from a signal handler.
int wakeRead = -1;
int wakeWrite = -1;

void OnSignal(int) {
  poolInterrupted.store(true);
  if (wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
  }
}

struct Worker {
  pid_t pid = -1;
  int in = -1;   // the worker's standard input (jobs)
  int out = -1;  // the worker's standard output (reports)
  std::string buffer;
  int job = -1;  // index of the job in work, -1 when idle
};

struct JobState {
  int64_t bytes = 0;
  double seconds = 0;
  double fraction = 0;
  bool finished = false;
  bool counted = false;  // its bytes and sound are in the done figures
  std::string staging;
  std::string scratch;
  Clock::time_point start;
  // Album gain: the album the job belongs to, its measure, and its MP3 while it waits in
  // the staging folder for the rest of the album.
  int album = -1;
  bool measured = false;
  double peak = 0;
  std::vector<double> blockLoudness;
  std::string staged;
};

std::string MakeTemporaryFolder(const fs::path& parent, std::string* error) {
  std::string pattern = (parent / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    *error = "cannot create a temporary folder in " + parent.string() + ": " + std::strerror(errno);
    return {};
  }
  return pattern;
}

void RemoveFolder(std::string& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  folder.clear();
}

std::string EndText(int status) {
  if (WIFSIGNALED(status)) return std::string("signal ").append(std::to_string(WTERMSIG(status)));
  if (WIFEXITED(status)) return std::string("exit status ").append(std::to_string(WEXITSTATUS(status)));
  return "unknown";
}

class Pool {
 public:
  Pool(const std::vector<PlannedJob>& jobs, IfExists policy, std::size_t workers, bool albumGain,
       const std::vector<std::string>& arguments, std::string scratchRoot, Reporter& reporter)
      : jobs_(jobs), arguments_(arguments), scratchRoot_(std::move(scratchRoot)), reporter_(reporter),
        states_(jobs.size()), policy_(policy), wanted_(workers) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      std::error_code error;
      const auto size = fs::file_size(jobs[i].source, error);
      states_[i].bytes = error ? 0 : static_cast<int64_t>(size);
      totalBytes_ += states_[i].bytes;
      queue_.push_back(static_cast<int>(i));
    }
    if (albumGain) GroupAlbums();
  }

  PoolResult Run() {
    started_ = Clock::now();
    if (wakeRead < 0) InstallInterruptHandlers();
    if (poolInterrupted.load()) return PoolResult{true};
    for (std::size_t i = 0; i < wanted_ && i < jobs_.size(); ++i) {
      Worker worker;
      if (!Spawn(worker)) break;
      workers_.push_back(std::move(worker));
    }
    if (workers_.empty()) {
      FailQueue("cannot start a worker process: " + spawnError_);
    }
    Loop();
    Shutdown();
    return PoolResult{poolInterrupted.load()};
  }

 private:
  bool Spawn(Worker& worker) {
    int jobs[2];
    int reports[2];
    if (::pipe2(jobs, O_CLOEXEC) != 0) {
      spawnError_ = std::strerror(errno);
      return false;
    }
    if (::pipe2(reports, O_CLOEXEC) != 0) {
      spawnError_ = std::strerror(errno);
      ::close(jobs[0]);
      ::close(jobs[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, jobs[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, reports[1], STDOUT_FILENO);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
      if (std::strncmp(*entry, kWorkerVariable, std::strlen(kWorkerVariable)) != 0) environment.emplace_back(*entry);
    environment.push_back(std::string(kWorkerVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments_;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const int result = posix_spawn(&worker.pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(jobs[0]);
    ::close(reports[1]);
    if (result != 0) {
      spawnError_ = std::strerror(result);
      ::close(jobs[1]);
      ::close(reports[0]);
      return false;
    }
    worker.in = jobs[1];
    worker.out = reports[0];
    return true;
  }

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

  // Gives the worker the next job it can take; false when the queue is empty.
  bool Dispatch(Worker& worker) {
    while (!queue_.empty()) {
      const int index = queue_.front();
      queue_.pop_front();
      const PlannedJob& job = jobs_[static_cast<std::size_t>(index)];
      JobState& state = states_[static_cast<std::size_t>(index)];
      std::string error;
      std::error_code folderError;
      fs::create_directories(job.target.parent_path(), folderError);
      if (folderError) error = "cannot create the folder " + job.target.parent_path().string() + ": " + folderError.message();
      if (error.empty()) state.staging = MakeTemporaryFolder(job.target.parent_path(), &error);
      if (error.empty()) state.scratch = MakeTemporaryFolder(scratchRoot_, &error);
      if (!error.empty()) {
        Finish(index, FileOutcome::Failed, job.target.string(), error);
        continue;
      }
      const JobMessage message{index, job.source.string(), job.target.string(), policy_,
                               state.staging, state.scratch};
      const std::string line = EncodeJob(message) + '\n';
      state.start = Clock::now();
      worker.job = index;
      // A worker that is gone is noticed at the end of its report pipe.
      [[maybe_unused]] const bool sent = fileio::WriteAll(worker.in, line.data(), line.size());
      return true;
    }
    return false;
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

  void Count(JobState& state, bool withSound) {
    if (state.counted) return;
    state.counted = true;
    doneBytes_ += state.bytes;
    if (withSound) doneSeconds_ += state.seconds;
  }

  void Finish(int index, FileOutcome outcome, const std::string& target, const std::string& reason) {
    JobState& state = states_[static_cast<std::size_t>(index)];
    if (outcome == FileOutcome::Staged && !state.finished && state.album >= 0 && state.staged.empty()) {
      // Encoded; its MP3 waits in the staging folder until the album is complete.
      RemoveFolder(state.scratch);
      state.staged = target;
      state.fraction = 1;
      Count(state, true);
      CompleteAlbum(state.album);
      return;
    }
    RemoveFolder(state.staging);
    RemoveFolder(state.scratch);
    state.staged.clear();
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
      case FileOutcome::Cancelled:
        break;
    }
    if (state.album >= 0) CompleteAlbum(state.album);
  }

  // Once every file of the album is staged or has ended, the album's gain and peak go
  // into each staged MP3, which then moves into place. Not after an interrupt: the
  // staged files go with their staging folders.
  void CompleteAlbum(int album) {
    Album& group = albums_[static_cast<std::size_t>(album)];
    if (group.done || poolInterrupted.load()) return;
    std::vector<double> blocks;
    double peak = 0;
    for (const int member : group.members) {
      const JobState& state = states_[static_cast<std::size_t>(member)];
      if (!state.finished && state.staged.empty()) return;  // still to come
      if (state.staged.empty() || !state.measured) continue;
      blocks.insert(blocks.end(), state.blockLoudness.begin(), state.blockLoudness.end());
      peak = std::max(peak, state.peak);
    }
    group.done = true;
    std::vector<std::pair<std::string, std::string>> texts;
    if (const std::optional<double> loudness = GatedLoudness(blocks))
      texts = {{"REPLAYGAIN_ALBUM_GAIN", ReplayGainText(*loudness)}, {"REPLAYGAIN_ALBUM_PEAK", ReplayPeakText(peak)}};
    for (const int member : group.members) {
      JobState& state = states_[static_cast<std::size_t>(member)];
      if (state.finished || state.staged.empty()) continue;
      const std::string staged = state.staged;
      if (std::string error = texts.empty() ? std::string() : AddUserTexts(staged, texts); !error.empty()) {
        Finish(member, FileOutcome::Failed, {}, error);
        continue;
      }
      const PlannedJob& job = jobs_[static_cast<std::size_t>(member)];
      const ReportMessage placed = PlaceTarget(
          staged, JobMessage{member, job.source.string(), job.target.string(), policy_, state.staging, {}});
      Finish(member, placed.outcome, placed.target, placed.reason);
    }
  }

  void HandleLine(Worker& worker, const std::string& line) {
    const std::optional<ReportMessage> report = DecodeReport(line);
    if (!report || report->id < 0 || report->id >= static_cast<int>(states_.size())) return;
    JobState& state = states_[static_cast<std::size_t>(report->id)];
    switch (report->kind) {
      case ReportKind::Started:
        state.seconds = report->seconds;
        break;
      case ReportKind::Progress:
        state.fraction = std::min(1.0, std::max(0.0, report->fraction));
        break;
      case ReportKind::Measured:
        state.measured = true;
        state.peak = report->peak;
        state.blockLoudness = report->blockLoudness;
        break;
      case ReportKind::Finished:
        Finish(report->id, report->outcome, report->target, report->reason);
        if (worker.job == report->id) worker.job = -1;
        break;
    }
  }

  // Reads what the worker wrote; false when its pipe ended (the worker is gone).
  bool ReadWorker(Worker& worker) {
    char chunk[4096];
    const ssize_t got = ::read(worker.out, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) return false;
    worker.buffer.append(chunk, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = worker.buffer.find('\n')) != std::string::npos) {
      const std::string line = worker.buffer.substr(0, end);
      worker.buffer.erase(0, end + 1);
      HandleLine(worker, line);
    }
    return true;
  }

  void Reap(Worker& worker) {
    ::close(worker.out);
    worker.out = -1;
    if (worker.in >= 0) ::close(worker.in);
    worker.in = -1;
    int status = 0;
    ::waitpid(worker.pid, &status, 0);
    worker.pid = -1;
    if (worker.job >= 0) {
      if (poolInterrupted.load()) {
        Finish(worker.job, FileOutcome::Cancelled, {}, {});
      } else {
        Finish(worker.job, FileOutcome::Failed, {},
               "the worker process ended unexpectedly (" + EndText(status) + ")");
      }
      worker.job = -1;
    }
  }

  void ForwardInterrupt() {
    if (forwarded_) return;
    forwarded_ = true;
    for (Worker& worker : workers_)
      if (worker.pid > 0) ::kill(worker.pid, SIGINT);
  }

  RunFigures Figures() const {
    RunFigures figures;
    figures.bytesTotal = totalBytes_;
    figures.filesTotal = static_cast<int>(jobs_.size());
    figures.filesDone = filesDone_;
    figures.bytesDone = doneBytes_;
    figures.audioSecondsDone = doneSeconds_;
    for (const Worker& worker : workers_) {
      if (worker.job < 0) continue;
      const JobState& state = states_[static_cast<std::size_t>(worker.job)];
      figures.bytesDone += static_cast<int64_t>(state.fraction * state.bytes);
      figures.audioSecondsDone += state.fraction * state.seconds;
    }
    figures.elapsedSeconds = std::chrono::duration<double>(Clock::now() - started_).count();
    return figures;
  }

  void Loop() {
    for (;;) {
      if (poolInterrupted.load()) ForwardInterrupt();
      for (Worker& worker : workers_) {
        if (poolInterrupted.load() || worker.pid < 0 || worker.job >= 0) continue;
        if (!Dispatch(worker) && worker.in >= 0) {
          ::close(worker.in);  // nothing left: the worker ends at the end of its input
          worker.in = -1;
        }
      }
      bool anyAlive = false;
      std::vector<pollfd> fds;
      if (wakeRead >= 0) fds.push_back({wakeRead, POLLIN, 0});
      for (const Worker& worker : workers_) {
        if (worker.pid < 0) continue;
        anyAlive = true;
        fds.push_back({worker.out, POLLIN, 0});
      }
      if (!anyAlive) {
        if (!queue_.empty() && !poolInterrupted.load()) {
          Worker worker;
          if (Spawn(worker)) {
            workers_.push_back(std::move(worker));
            continue;
          }
          FailQueue("cannot start a worker process: " + spawnError_);
        }
        break;
      }
      const int ready = ::poll(fds.data(), fds.size(), kPollMs);
      if (ready < 0 && errno != EINTR) break;
      if (wakeRead >= 0 && (fds[0].revents & POLLIN)) {
        char drain[64];
        while (::read(wakeRead, drain, sizeof drain) > 0) {
        }
      }
      for (Worker& worker : workers_) {
        if (worker.pid < 0) continue;
        const auto it = std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == worker.out; });
        if (it == fds.end() || !(it->revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (!ReadWorker(worker)) Reap(worker);
      }
      // A worker that died is replaced while work is left.
      std::size_t alive = 0;
      for (const Worker& worker : workers_) alive += worker.pid > 0 ? 1 : 0;
      if (!poolInterrupted.load() && !queue_.empty() && alive < wanted_) {
        Worker worker;
        if (Spawn(worker)) workers_.push_back(std::move(worker));
      }
      reporter_.Progress(Figures());
    }
  }

  void Shutdown() {
    for (Worker& worker : workers_) {
      if (worker.in >= 0) ::close(worker.in);
      worker.in = -1;
    }
    const auto deadline = Clock::now() + kWorkerEndGrace;
    for (Worker& worker : workers_) {
      if (worker.pid < 0) continue;
      int status = 0;
      while (::waitpid(worker.pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
          ::kill(worker.pid, SIGKILL);
          ::waitpid(worker.pid, &status, 0);
          break;
        }
        ::usleep(10000);
      }
      if (worker.out >= 0) ::close(worker.out);
      worker.pid = -1;
      if (worker.job >= 0) Finish(worker.job, FileOutcome::Cancelled, {}, {});
    }
    for (JobState& state : states_) {
      RemoveFolder(state.staging);
      RemoveFolder(state.scratch);
    }
    if (wakeRead >= 0) ::close(wakeRead);
    if (wakeWrite >= 0) ::close(wakeWrite);
    wakeRead = wakeWrite = -1;
  }

  const std::vector<PlannedJob>& jobs_;
  std::vector<std::string> arguments_;
  std::string scratchRoot_;
  Reporter& reporter_;
  std::vector<JobState> states_;
  IfExists policy_;
  std::size_t wanted_;
  std::deque<int> queue_;
  std::vector<Worker> workers_;
  struct Album {
    std::vector<int> members;
    bool done = false;
  };
  std::vector<Album> albums_;
  bool forwarded_ = false;
  std::string spawnError_;
  int64_t totalBytes_ = 0;
  int64_t doneBytes_ = 0;
  double doneSeconds_ = 0;
  int filesDone_ = 0;
  Clock::time_point started_;
};

}  // namespace

void InterruptPool() { OnSignal(0); }

void InstallInterruptHandlers() {
  int fds[2];
  if (wakeRead < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() { return poolInterrupted.load(); }

PoolResult RunWorkerPool(const std::vector<PlannedJob>& jobs, IfExists policy, int workers, bool albumGain,
                         const std::vector<std::string>& arguments, const std::string& scratchRoot,
                         Reporter& reporter) {
  Pool pool(jobs, policy, static_cast<std::size_t>(std::max(1, workers)), albumGain, arguments, scratchRoot,
            reporter);
  return pool.Run();
}

}  // namespace velmora::cli

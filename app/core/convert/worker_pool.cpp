/*
 * Runs jobs in a pool of child processes, each a copy of this program started through
 * /proc/self/exe with the marker variable set to 1. Each child gets jobs as lines on its standard
 * input and writes lines back on its standard output. Each Run call builds one PoolRun, which
 * spawns up to the wanted number of workers and then loops: it hands idle workers jobs, polls
 * their output and a wake pipe, passes complete lines to the client, reaps workers whose pipe
 * ended, respawns one while jobs wait, and calls Tick. The interrupt flag and the wake pipe are
 * file-wide atomics shared by every run and by InterruptWorkerPool, so an interrupt also stops
 * later runs.
 */
#include "core/convert/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "fileio/write.h"

extern char** environ;

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// The poll timeout, so a round (interrupt check, dispatch, Tick) runs at least every 200 ms even
// when no worker writes.
constexpr int kPollMs = 200;
// How long a worker may take to end after its input closed or it was interrupted, before
// it is killed; a job it held is then the owner's to clean up.
constexpr auto kWorkerEndGrace = std::chrono::seconds(30);
// Between two looks at a worker that is ending.
constexpr auto kEndCheckInterval = std::chrono::milliseconds(10);

// Set by InterruptWorkerPool and never cleared in this file, so once it is set, every later Go
// returns true before spawning anything.
std::atomic<bool> interrupted{false};
// The self-pipe that wakes the pool's poll from a signal handler.
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};

// A pid of -1 marks a worker that was reaped or never started; entries stay in the vector after
// that, so loops skip them by pid.
struct Worker {
  pid_t pid = -1;
  int in = -1;   // the worker's standard input (jobs)
  int out = -1;  // the worker's standard output (its lines)
  std::string buffer;
  int job = -1;  // the job in work, -1 when idle
};

// Turns a waitpid status into text for JobLost, such as "signal 9" or "exit status 1".
std::string EndText(int status) {
  if (WIFSIGNALED(status)) return std::string("signal ").append(std::to_string(WTERMSIG(status)));
  if (WIFEXITED(status)) return std::string("exit status ").append(std::to_string(WEXITSTATUS(status)));
  return "unknown";
}

// exchange takes each descriptor and leaves -1 in one step, so a second call closes nothing and
// InterruptWorkerPool finds -1 afterwards.
void CloseWakeup() {
  const int read = wakeRead.exchange(-1);
  const int write = wakeWrite.exchange(-1);
  if (read >= 0) ::close(read);
  if (write >= 0) ::close(write);
}

// Holds references to the WorkerPool's arguments and marker, so it must not outlive that pool; it
// lives only for one Run call.
class PoolRun {
 public:
  PoolRun(const std::vector<std::string>& arguments, const std::string& marker, std::size_t wanted,
      WorkerPoolClient& client)
      : arguments_(arguments), marker_(marker), wanted_(wanted), client_(client) {}

  bool Go() {
    // The wake pipe exists before any worker starts, so an interrupt during Loop makes poll return
    // at once instead of after the timeout.
    PrepareWorkerPoolInterrupt();
    if (interrupted.load()) return true;
    for (std::size_t i = 0; i < wanted_; ++i) {
      Worker worker;
      // Spawning stops at the first failure; the workers started so far run the jobs, and Loop
      // retries while no worker is alive.
      if (!Spawn(worker)) break;
      workers_.push_back(std::move(worker));
    }
    if (workers_.empty()) client_.NoWorkers("cannot start a worker process: " + spawnError_);
    Loop();
    Shutdown();
    return interrupted.load();
  }

 private:
  // Both pipes are close-on-exec so that no worker inherits another worker's pipe ends; otherwise
  // a worker would never see the end of its input. dup2 clears that flag on the copies made as
  // standard input and output.
  bool Spawn(Worker& worker) {
    int jobs[2];
    int lines[2];
    if (::pipe2(jobs, O_CLOEXEC) != 0) {
      spawnError_ = std::strerror(errno);
      return false;
    }
    if (::pipe2(lines, O_CLOEXEC) != 0) {
      spawnError_ = std::strerror(errno);
      ::close(jobs[0]);
      ::close(jobs[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, jobs[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, lines[1], STDOUT_FILENO);

    std::vector<std::string> environment;
    // Drops every entry that begins with the marker name and then appends marker=1, so the worker
    // sees the marker exactly once.
    for (char** entry = environ; *entry; ++entry)
      if (std::strncmp(*entry, marker_.c_str(), marker_.size()) != 0) environment.emplace_back(*entry);
    environment.push_back(marker_ + "=1");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // posix_spawn takes non-const char pointers, so they point into a copy rather than into the
    // shared arguments.
    std::vector<std::string> args = arguments_;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const int result = posix_spawn(&worker.pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(jobs[0]);
    ::close(lines[1]);
    if (result != 0) {
      spawnError_ = std::strerror(result);
      ::close(jobs[1]);
      ::close(lines[0]);
      return false;
    }
    worker.in = jobs[1];
    worker.out = lines[0];
    return true;
  }

  // Gives an idle worker the next job; false when none is waiting.
  bool Dispatch(Worker& worker) {
    const std::optional<WorkerJob> job = client_.NextJob();
    if (!job) return false;
    const std::string line = job->line + '\n';
    // The job id is recorded before writing, so a worker that dies with the line unread still has
    // its job reported through JobLost by Reap.
    worker.job = job->id;
    // A worker that is gone is noticed at the end of its pipe.
    [[maybe_unused]] const bool sent = fileio::WriteAll(worker.in, line.data(), line.size());
    return true;
  }

  // Reads what the worker wrote; false when its pipe ended (the worker is gone).
  bool ReadWorker(Worker& worker) {
    char chunk[4096];
    const ssize_t got = ::read(worker.out, chunk, sizeof chunk);
    // An interrupted or empty non-blocking read is not an end; 0 bytes (end of file) or any other
    // error means the worker is gone.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) return false;
    worker.buffer.append(chunk, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = worker.buffer.find('\n')) != std::string::npos) {
      const std::string line = worker.buffer.substr(0, end);
      worker.buffer.erase(0, end + 1);
      if (client_.HandleLine(line, worker.job)) worker.job = -1;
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
      const int job = worker.job;
      worker.job = -1;
      client_.JobLost(job, interrupted.load(), "the worker process ended unexpectedly (" + EndText(status) + ")");
    }
  }

  // Sends SIGINT to each live worker once per run, however many rounds see the flag.
  void ForwardInterrupt() {
    if (forwarded_) return;
    forwarded_ = true;
    for (Worker& worker : workers_)
      if (worker.pid > 0) ::kill(worker.pid, SIGINT);
  }

  void Loop() {
    for (;;) {
      if (interrupted.load()) ForwardInterrupt();
      for (Worker& worker : workers_) {
        // While interrupted, no job is handed out. An idle worker with nothing to do gets its
        // input closed and stays in the poll set until its output ends.
        if (interrupted.load() || worker.pid < 0 || worker.job >= 0) continue;
        if (!Dispatch(worker) && worker.in >= 0) {
          ::close(worker.in);  // nothing left: the worker ends at the end of its input
          worker.in = -1;
        }
      }
      bool anyAlive = false;
      std::vector<pollfd> fds;
      const int wake = wakeRead.load();
      // The wake pipe, when present, is always fds[0], which the check after poll relies on.
      if (wake >= 0) fds.push_back({wake, POLLIN, 0});
      for (const Worker& worker : workers_) {
        if (worker.pid < 0) continue;
        anyAlive = true;
        fds.push_back({worker.out, POLLIN, 0});
      }
      // With no live worker, one is started while jobs wait and the pool is not interrupted;
      // otherwise the loop ends. Apart from a poll error, this is the only way out of the loop.
      if (!anyAlive) {
        if (client_.JobsWaiting() && !interrupted.load()) {
          Worker worker;
          if (Spawn(worker)) {
            workers_.push_back(std::move(worker));
            continue;
          }
          client_.NoWorkers("cannot start a worker process: " + spawnError_);
        }
        break;
      }
      const int ready = ::poll(fds.data(), fds.size(), kPollMs);
      // A signal interrupting poll just starts the next round.
      if (ready < 0 && errno != EINTR) break;
      if (wake >= 0 && (fds[0].revents & POLLIN)) {
        char drain[64];
        // The wake pipe is non-blocking, so draining stops once it is empty.
        while (::read(wake, drain, sizeof drain) > 0) {
        }
      }
      for (Worker& worker : workers_) {
        if (worker.pid < 0) continue;
        // Descriptors are found by value because fds holds the wake pipe and skips reaped workers.
        // POLLHUP counts too, so a closed pipe leads to a read of 0 and a reap.
        const auto it = std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == worker.out; });
        if (it == fds.end() || !(it->revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (!ReadWorker(worker)) Reap(worker);
      }
      // A worker that died is replaced while work is left.
      std::size_t alive = 0;
      for (const Worker& worker : workers_) alive += worker.pid > 0 ? 1 : 0;
      // At most one replacement is started per round, up to the wanted count.
      if (!interrupted.load() && client_.JobsWaiting() && alive < wanted_) {
        Worker worker;
        if (Spawn(worker)) workers_.push_back(std::move(worker));
      }
      client_.Tick();
    }
  }

  // All inputs are closed first, so every worker sees end of input at the same time. All workers
  // then share one deadline rather than getting 30 seconds each. A worker still running at the
  // deadline is killed, and a job it held is reported as lost with interrupted set.
  void Shutdown() {
    for (Worker& worker : workers_) {
      if (worker.in >= 0) ::close(worker.in);
      worker.in = -1;
    }
    const auto deadline = Clock::now() + kWorkerEndGrace;
    for (Worker& worker : workers_) {
      if (worker.pid < 0) continue;
      int status = 0;
      // A worker finishing its file is waited for; no signal tells when it ends.
      while (::waitpid(worker.pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
          ::kill(worker.pid, SIGKILL);
          ::waitpid(worker.pid, &status, 0);
          break;
        }
        ::usleep(std::chrono::duration_cast<std::chrono::microseconds>(kEndCheckInterval).count());
      }
      if (worker.out >= 0) ::close(worker.out);
      worker.pid = -1;
      if (worker.job >= 0) {
        const int job = worker.job;
        worker.job = -1;
        client_.JobLost(job, true, EndText(status));
      }
    }
    CloseWakeup();
  }

  const std::vector<std::string>& arguments_;
  const std::string& marker_;
  std::size_t wanted_;
  WorkerPoolClient& client_;
  std::vector<Worker> workers_;
  bool forwarded_ = false;
  std::string spawnError_;
};

}  // namespace

WorkerPool::WorkerPool(std::vector<std::string> arguments, std::string markerVariable, std::size_t workers)
    : arguments_(std::move(arguments)), markerVariable_(std::move(markerVariable)), workers_(std::max<std::size_t>(1, workers)) {}

bool WorkerPool::Run(WorkerPoolClient& client) { return PoolRun(arguments_, markerVariable_, workers_, client).Go(); }

// Uses only atomic loads and stores and one write, which is why it can run inside a signal
// handler; the byte wakes the pool's poll.
void InterruptWorkerPool() {
  interrupted.store(true);
  const int wake = wakeWrite.load();
  if (wake >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake, &byte, 1);
  }
}

bool WorkerPoolInterrupted() { return interrupted.load(); }

void PrepareWorkerPoolInterrupt() {
  int fds[2];
  // The pipe is made only once. It is non-blocking, so a write from a handler never blocks when
  // the pipe is full.
  if (wakeRead.load() < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeWrite.store(fds[1]);
    wakeRead.store(fds[0]);
  }
}

}  // namespace velmora

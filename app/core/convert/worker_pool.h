// Converting several files at once. libmp3codec.so holds one encoding job per process (its
// job is process-wide state: one MP3InitStream ... MP3DeInitStream at a time), so each
// file converted in parallel runs in a worker process of its own. The pool starts the
// workers (this program again, with a marker variable set), hands an idle worker the next
// job as one line on its standard input, passes every line the worker writes back to its
// owner, replaces a worker that dies while jobs are waiting, forwards an interrupt to the
// workers and, at the end, waits for them (killing one that does not end in time).
//
// What a job is, and what its lines say, is the owner's business (WorkerPoolClient).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct WorkerJob {
  int id = 0;
  std::string line;  // without the line break
};

class WorkerPoolClient {
 public:
  virtual ~WorkerPoolClient() = default;
  // The next job for an idle worker; nullopt when none is waiting.
  virtual std::optional<WorkerJob> NextJob() = 0;
  // Whether a job is waiting (a worker that died is then replaced).
  virtual bool JobsWaiting() const = 0;
  // A line the worker running job `jobInWork` wrote; true when it ends that job, so the
  // worker is idle again.
  virtual bool HandleLine(const std::string& line, int jobInWork) = 0;
  // The worker running job `id` ended before that job did: `interrupted` when the pool was
  // interrupted; otherwise `how` says how the process ended.
  virtual void JobLost(int id, bool interrupted, const std::string& how) = 0;
  // No worker process could be started (`reason`): the waiting jobs cannot run.
  virtual void NoWorkers(const std::string& reason) = 0;
  // After each round of reading the workers, a few times a second.
  virtual void Tick() {}
};

class WorkerPool {
 public:
  // `arguments` are this program's command line, given to every worker; `markerVariable`
  // is set to 1 in the workers' environment (and removed from it otherwise).
  WorkerPool(std::vector<std::string> arguments, std::string markerVariable, std::size_t workers);

  // Runs the client's jobs until none is left or the pool is interrupted; true when it
  // was interrupted.
  bool Run(WorkerPoolClient& client);

 private:
  std::vector<std::string> arguments_;
  std::string markerVariable_;
  std::size_t workers_;
};

// Ends every pool's run early, from any thread or a signal handler.
void InterruptWorkerPool();
bool WorkerPoolInterrupted();
// Makes InterruptWorkerPool wake a running pool at once; call before installing a signal
// handler that interrupts (Run prepares it too).
void PrepareWorkerPoolInterrupt();

}  // namespace velmora

// The parent's side of a run: the files to convert as jobs of the application's worker
// pool (core/convert/worker_pool.h: one worker process per file in work, because
// libmp3codec.so holds one encoding job per process), their workers' reports turned into
// the progress bar and the per-file lines, and every temporary folder removed whatever
// way a file or the run ends.
#pragma once

#include <string>
#include <vector>

#include "cli/plan.h"
#include "cli/reporter.h"

namespace velmora::cli {

struct PoolResult {
  bool interrupted = false;
};

// Converts the jobs with `workers` processes of this program (started with the same
// arguments and the worker variable set); a target that appears during the run is
// treated by `policy`. Only jobs to convert are passed. `scratchRoot` is the system's
// temporary folder. With `albumGain` the jobs of one source folder are an album: their
// MP3 files wait, staged, until the album's gain is known.
PoolResult RunWorkerPool(const std::vector<PlannedJob>& jobs, IfExists policy, int workers, bool albumGain,
                         const std::vector<std::string>& arguments, const std::string& scratchRoot,
                         Reporter& reporter);

// Makes the pool end early: what SIGINT, SIGTERM and SIGHUP do.
void InterruptPool();
// Routes SIGINT, SIGTERM and SIGHUP to InterruptPool; installed at the start of a run, so
// that an interrupt while the inputs are walked ends the run before any work.
void InstallInterruptHandlers();
bool Interrupted();

}  // namespace velmora::cli

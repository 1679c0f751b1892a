// A worker process: takes jobs from its standard input, converts each file with the one
// encoding job this process may hold, and reports on its standard output.
#pragma once

#include "cli/options.h"

namespace velmora::cli {

// The environment variable that makes the program a worker (set by the parent only).
inline constexpr char kWorkerVariable[] = "VELMORA_ENCODE_WORKER";

// Runs jobs until the input ends or the process is interrupted; the exit status.
int RunWorker(const Options& options);

}  // namespace velmora::cli

#include "testsupport/child.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

ChildOutcome Wait(pid_t pid, double timeoutSeconds) {
  ChildOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(timeoutSeconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return outcome;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return outcome;
    }
    // Polling keeps this free of signal handlers; 5 ms is far below any deadline used.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.finished = true;
  outcome.exited = WIFEXITED(status);
  outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}

ChildOutcome Run(const std::function<void()>& setUp, const std::function<int()>& body,
                 double timeoutSeconds) {
  const pid_t pid = fork();
  if (pid < 0) return ChildOutcome{};
  if (pid == 0) {
    // _exit: the child must never return into the test framework, nor run its or the
    // sanitizers' exit work; an exception ends it with a code of its own.
    int code = kChildThrew;
    try {
      setUp();
      code = body() & 0xff;
    } catch (...) {
    }
    _exit(code);
  }
  return Wait(pid, timeoutSeconds);
}

}  // namespace

ChildOutcome RunInChild(const std::function<int()>& body, double timeoutSeconds) {
  return Run([] {}, body, timeoutSeconds);
}

ChildOutcome RunWithFileSizeLimit(uint64_t maxBytes, const std::function<int()>& body,
                                  double timeoutSeconds) {
  return Run(
      [maxBytes] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{maxBytes, maxBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      },
      body, timeoutSeconds);
}

}  // namespace testsupport

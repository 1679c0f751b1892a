// Running a piece of a test in a child process: for calls that may hang (so the test
// can tell), and for limits that must not touch the test process (file-size limit).
#pragma once

#include <cstdint>
#include <functional>

namespace testsupport {

struct ChildOutcome {
  bool finished = false;  // false: still running at the deadline, and killed
  bool exited = false;    // ended through exit (not a signal)
  int exitCode = -1;
  int signal = 0;         // the signal that ended it, when not exited

  bool ExitedWith(int code) const { return finished && exited && exitCode == code; }
};

// The exit code of a child whose body threw an exception.
constexpr int kChildThrew = 126;

// Runs `body` in a forked child, its result as the exit code, and waits at most `timeoutSeconds`.
ChildOutcome RunInChild(const std::function<int()>& body, double timeoutSeconds);

// As RunInChild, with the child's files limited to `maxBytes` (writes past it fail with EFBIG instead of ending the child).
ChildOutcome RunWithFileSizeLimit(uint64_t maxBytes, const std::function<int()>& body,
                                  double timeoutSeconds = 120);

}  // namespace testsupport

#include "core/open_files.h"

#include <sys/resource.h>

namespace velmora::fxrack {

long RaiseOpenFileLimit(long wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  rlim_t target = static_cast<rlim_t>(wanted);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
    // An unprivileged process may go up to the hard limit; should even that be refused,
    // step down towards the current limit until a value is accepted.
    if (limit.rlim_max != RLIM_INFINITY && target > limit.rlim_max) target = limit.rlim_max;
    const rlim_t current = limit.rlim_cur;
    for (rlim_t value = target; value > current;
         value = value > current + 64 ? value - 64 : current) {
      rlimit raised = limit;
      raised.rlim_cur = value;
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) break;
    }
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<long>(limit.rlim_cur);
}

}  // namespace velmora::fxrack

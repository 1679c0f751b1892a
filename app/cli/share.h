// One share of a run's plan, so that several machines can convert one collection
// together: every machine makes the same plan from the same inputs and keeps its share.
#pragma once

#include <vector>

#include "cli/options.h"
#include "cli/plan.h"

namespace velmora::cli {

// The jobs of `shard` among `jobs` (the plan of the whole collection, in its order). The
// jobs of one source folder (an album) stay together; folders are dealt out largest
// first (by the bytes of their sources) to the share with the fewest bytes so far, ties
// to the lower share and to the folder that comes first in the plan. The result keeps
// the plan's order.
std::vector<PlannedJob> JobsOfShare(std::vector<PlannedJob> jobs, const Shard& shard);

}  // namespace velmora::cli

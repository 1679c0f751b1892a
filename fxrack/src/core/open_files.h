// The per-process limit of open files: every file source keeps its file open.
#pragma once

namespace velmora::fxrack {

// Raises the soft limit of open files to `wanted`, or to the highest value below it the
// system accepts; a limit that is already higher stays. Returns the limit in force.
long RaiseOpenFileLimit(long wanted);

}  // namespace velmora::fxrack

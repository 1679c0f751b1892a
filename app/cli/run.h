// The program velmora-encode: the parent's run from the command line to the summary, or
// a worker's loop when the parent started this process as one.
#pragma once

#include <string>
#include <vector>

namespace velmora::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

// `arguments` starts with the program name.
int RunProgram(const std::vector<std::string>& arguments);

}  // namespace velmora::cli

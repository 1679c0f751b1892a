// Running the reference tools (lame, mpg123, sox, ffmpeg) and other programs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ToolResult {
  int exitCode = -1;  // -1 when the program could not be started or was killed
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up in PATH) with the arguments, feeding `input` to its standard
// input, and collects standard output and error.
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input = {});

// True when the program is on the PATH.
bool HaveTool(const std::string& name);

// Decodes an MP3 file to interleaved 16-bit samples with mpg123 (no gapless trimming),
// or nullopt when mpg123 fails.
std::optional<std::vector<short>> DecodeMp3WithMpg123(const std::string& path,
                                                     int* rate = nullptr,
                                                     int* channels = nullptr);

}  // namespace testsupport

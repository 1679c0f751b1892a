// The linear cross-fade between the end of one CD-format file and the start of the next:
// built in memory, auditioned through the output engine, or written into both files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "playback/memory_source.h"
#include "playback/output_engine.h"

namespace velmora::sonabus {

struct CrossFadeBlock {
  // `seconds` seconds of CD format: the first file's last seconds faded out over the
  // second file's first seconds faded in.
  std::vector<uint8_t> samples;
  uint32_t firstDataOffset = 0;
  uint32_t firstDataSize = 0;
  uint32_t secondDataOffset = 0;
  uint32_t secondDataSize = 0;
};

// Nothing when a file cannot be read as CD format, is shorter than `seconds`, or memory
// runs out.
std::optional<CrossFadeBlock> BuildCrossFade(const char* first, const char* second,
                                             int32_t seconds);

// Rewrites both files so that the first ends with the first half of the cross-fade and
// the second starts with its second half. Each new version goes to a temporary beside
// its file; the files are replaced only when both are complete.
bool WriteCrossFade(const char* first, const char* second, int32_t seconds);

// Plays a cross-fade through the output engine until stopped.
class CrossFadePreview {
 public:
  explicit CrossFadePreview(OutputEngine& engine) : engine_(engine) {}
  ~CrossFadePreview() { Stop(); }
  CrossFadePreview(const CrossFadePreview&) = delete;
  CrossFadePreview& operator=(const CrossFadePreview&) = delete;

  bool Start(const char* first, const char* second, int32_t seconds, int32_t device);
  void Stop();

 private:
  OutputEngine& engine_;
  std::unique_ptr<MemorySource> sound_;
};

}  // namespace velmora::sonabus

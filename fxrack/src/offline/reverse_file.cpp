/*
 * Writes the source backwards into a 44.1 kHz 16-bit stereo WAV file. Whole blocks are taken from
 * the end of the source towards its start, each is reversed in place and appended to a FileWriter.
 * The start of the source, which fills no whole block, goes last.
 */
#include "offline/reverse_file.h"

#include <algorithm>
#include <vector>

#include "core/sample_format.h"
#include "fileio/open.h"
#include "offline/file_writer.h"
#include "offline/wave_reader.h"

namespace velmora::fxrack {
namespace {

constexpr int64_t kBlockFrames = 32768;

// Swaps frame a with frame count - 1 - a, both channels, until the two meet; the middle frame of
// an odd count stays, and a count of 0 or 1 swaps nothing.
void ReverseFrames(float* frames, int64_t count) {
  for (int64_t a = 0, b = count - 1; a < b; ++a, --b) {
    std::swap(frames[2 * a], frames[2 * b]);
    std::swap(frames[2 * a + 1], frames[2 * b + 1]);
  }
}

}  // namespace

bool ReverseFile(const std::string& source, const std::string& destination,
                 PercentCallback progress) {
  if (fileio::SameFile(source, destination)) return false;  // never its own destination
  WaveReader reader;
  if (!reader.Open(source)) return false;
  FileWriter writer;
  if (writer.Init(destination, 44100, 2, 16, 0) != 0) return false;
  const int64_t total = reader.Frames();
  std::vector<float> block(FloatsFor(kBlockFrames));
  int64_t written = 0;
  // A block the source cannot deliver, or the destination cannot take, ends the
  // operation: the destination stays as it was.
  auto writeBlock = [&](int64_t start, int64_t count) {
    if (!reader.Read(start, count, block.data())) return false;
    ReverseFrames(block.data(), count);
    if (writer.Process(static_cast<int32_t>(count), block.data()) != count) return false;
    written += count;
    return true;
  };
  // With 70000 frames this reads frames 37232 to 69999, then 4464 to 37231; start -28304 ends the
  // loop.
  for (int64_t start = total - kBlockFrames; start >= 0; start -= kBlockFrames) {
    if (!writeBlock(start, kBlockFrames) ||
        (progress && progress(Percent(written, total)) != 0)) {
      writer.Abandon();
      return false;
    }
  }
  // The 4464 frames left over (70000 % 32768) are the source's first frames and end the
  // destination.
  if ((total % kBlockFrames > 0 && !writeBlock(0, total % kBlockFrames)) ||
      (progress && progress(100) != 0)) {
    writer.Abandon();
    return false;
  }
  return writer.Finish();
}

}  // namespace velmora::fxrack

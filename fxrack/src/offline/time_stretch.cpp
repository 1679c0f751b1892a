/*
 * Stretches a stereo file in four stages: Split deinterleaves the source into one temporary float
 * file per channel, ProcessChannel runs each through a PolyphaseResampler and, for pitch
 * correction, a PitchCorrector into a second temporary file, and Join interleaves the two results
 * into a FileWriter. Each channel is finished and its input file removed before the next starts,
 * so at most three temporary files exist at once. A TempFile deletes itself when it goes out of
 * scope, which covers every early return.
 */
#include "offline/time_stretch.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/sample_format.h"
#include "effects/fft_frame_processor.h"
#include "fileio/open.h"
#include "offline/file_writer.h"
#include "offline/polyphase_resampler.h"
#include "offline/temp_file.h"
#include "offline/wave_reader.h"

namespace velmora::fxrack {
namespace {

constexpr int64_t kBlock = 65536;
constexpr size_t kFrameProcessorSize = 4096;

// These values are the stage numbers the callback receives.
enum Stage : int32_t { kSplit = 1, kLeft = 2, kRight = 3, kJoin = 4 };

// Runs one channel's samples through the spectral frame processor and drops its delay,
// so the result stays aligned with its input. Flush brings out the held tail.
class PitchCorrector {
 public:
  using Output = std::function<void(const float*, size_t)>;
  PitchCorrector(float ratio, Output output)
      : processor_(kFrameProcessorSize, ratio, kBlock), output_(std::move(output)),
        toDrop_(processor_.Delay()) {}

  void Push(const float* in, size_t n) {
    work_.resize(n);
    processor_.Process(in, work_.data(), n);
    // The first Delay() output samples over all pushes are dropped: with a delay of 3000, a push
    // of 2000 drops everything and the next push of 2000 drops 1000 and passes 1000.
    const size_t dropped = std::min(toDrop_, n);
    toDrop_ -= dropped;
    if (n > dropped) output_(work_.data() + dropped, n - dropped);
  }
  void Flush() {
    // Delay() zeros push the last held input samples out, so the output count equals the input
    // count.
    const std::vector<float> silence(processor_.Delay(), 0.0f);
    Push(silence.data(), silence.size());
  }

 private:
  SpectralFrameProcessor processor_;
  Output output_;
  size_t toDrop_;
  std::vector<float> work_;
};

// Stage 2 or 3: one channel from its temporary file into the processed one. False on a
// cancel or a write failure.
bool ProcessChannel(const TempFile& in, TempFile& out, double stretch, bool resample,
                    bool correctPitch, Stage stage, StagePercentCallback progress) {
  const ResamplerDesign design = ResamplerDesign::ForStretch(stretch, resample);
  bool writeFailed = false;
  std::vector<float> pending;
  pending.reserve(kBlock);
  // Output collects in pending and goes to the file in chunks of at least kBlock floats; a failure
  // is kept in writeFailed, which ends the read loop.
  auto write = [&](const float* x, size_t n) {
    pending.insert(pending.end(), x, x + n);
    if (pending.size() >= static_cast<size_t>(kBlock)) {
      writeFailed |= !out.Append(pending.data(), pending.size());
      pending.clear();
    }
  };
  const float ratio = static_cast<float>(stretch / 100.0);
  // The correction runs where the signal is shorter: before the resampler when it
  // shrinks the channel, after it otherwise.
  const bool correctFirst = correctPitch && stretch <= 100.0;
  const bool correctAfter = correctPitch && stretch > 100.0;
  std::unique_ptr<PitchCorrector> after;
  if (correctAfter) after = std::make_unique<PitchCorrector>(ratio, write);
  // The chain is before, resampler, after, write; before holds a reference to resampler, so it is
  // built after it.
  PolyphaseResampler resampler(design, [&](const float* x, size_t n) {
    if (after) {
      after->Push(x, n);
    } else {
      write(x, n);
    }
  });
  std::unique_ptr<PitchCorrector> before;
  if (correctFirst) {
    before = std::make_unique<PitchCorrector>(ratio,
                                              [&](const float* x, size_t n) { resampler.Push(x, n); });
  }

  const int64_t total = in.Floats();
  const size_t readBlock = static_cast<size_t>(kBlock - (design.taps - 1));
  std::vector<float> block(readBlock);
  for (int64_t at = 0; at < total && !writeFailed;) {
    if (progress && progress(stage, Percent(at, total)) != 0) return false;
    const size_t n = in.ReadAt(at, block.data(), block.size());
    // at is below total here, so 0 means the read failed.
    if (n == 0) return false;
    if (before) {
      before->Push(block.data(), n);
    } else {
      resampler.Push(block.data(), n);
    }
    at += static_cast<int64_t>(n);
  }
  // Flushed in chain order, so each stage's tail still passes through the stages after it.
  if (before) before->Flush();
  resampler.Flush();
  if (after) after->Flush();
  if (!pending.empty()) writeFailed |= !out.Append(pending.data(), pending.size());
  return !writeFailed;
}

bool Split(WaveReader& reader, TempFile& left, TempFile& right, StagePercentCallback progress) {
  const int64_t total = reader.Frames();
  const int64_t wholeBlocks = total / kBlock;
  std::vector<float> frames(FloatsFor(kBlock));
  std::vector<float> l(kBlock), r(kBlock);
  for (int64_t block = 0, at = 0; at < total; ++block, at += kBlock) {
    const int64_t n = std::min(kBlock, total - at);
    if (!reader.Read(at, n, frames.data())) return false;  // the source was cut short
    for (int64_t i = 0; i < n; ++i) {
      l[i] = frames[2 * i];
      r[i] = frames[2 * i + 1];
    }
    if (!left.Append(l.data(), static_cast<size_t>(n)) ||
        !right.Append(r.data(), static_cast<size_t>(n))) {
      return false;
    }
    // Progress is reported only after whole blocks, so a source shorter than one block never calls
    // it.
    if (n == kBlock && progress && progress(kSplit, Percent(block, wholeBlocks)) != 0) return false;
  }
  return true;
}

bool Join(const TempFile& left, const TempFile& right, FileWriter& writer,
          StagePercentCallback progress) {
  const int64_t total = left.Floats();
  std::vector<float> l(kBlock), r(kBlock), frames(FloatsFor(kBlock));
  for (int64_t at = 0; at < total;) {
    const size_t n = left.ReadAt(at, l.data(), l.size());
    if (n == 0) return false;
    // The right channel is read only as far as the left; what it lacks becomes silence, so the
    // output length follows the left channel.
    const size_t m = right.ReadAt(at, r.data(), n);
    std::fill(r.begin() + static_cast<std::ptrdiff_t>(m), r.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    for (size_t i = 0; i < n; ++i) {
      frames[2 * i] = l[i];
      frames[2 * i + 1] = r[i];
    }
    if (writer.Process(static_cast<int32_t>(n), frames.data()) != static_cast<int32_t>(n)) return false;
    at += static_cast<int64_t>(n);
    if (progress && progress(kJoin, Percent(at, total)) != 0) return false;
  }
  return true;
}

}  // namespace

bool TimeStretch(const TimeStretchRequest& request, StagePercentCallback progress) {
  if (request.percent <= 0) return false;
  // Pitch correction without resampling inverts the figure: percent 50 gives stretch 200, and 200
  // gives 50.
  const double stretch = request.correctPitch && !request.resample
                             ? 10000.0 / request.percent
                             : static_cast<double>(request.percent);
  // Refuses a stretch whose product with 441 would not fit in int32_t.
  if (stretch * 441.0 > static_cast<double>(INT32_MAX)) return false;
  if (fileio::SameFile(request.source, request.destination)) return false;

  WaveReader reader;
  if (!reader.Open(request.source)) return false;
  TempFile left, right;
  if (!left.Create("tstleft.tmp") || !right.Create("tstright.tmp")) return false;
  if (!Split(reader, left, right, progress)) return false;

  TempFile leftDone, rightDone;
  if (!leftDone.Create("tstleft.tmp1") ||
      !ProcessChannel(left, leftDone, stretch, request.resample, request.correctPitch, kLeft,
                      progress)) {
    return false;
  }
  // Each channel's input file goes as soon as that channel is done, so it does not stay on disk
  // through the next stage.
  left.Remove();
  if (!rightDone.Create("tstright.tmp1") ||
      !ProcessChannel(right, rightDone, stretch, request.resample, request.correctPitch, kRight,
                      progress)) {
    return false;
  }
  right.Remove();

  FileWriter writer;
  if (writer.Init(request.destination, 44100, 2, 16, 0) != 0) return false;
  // Only the writer needs abandoning; the temporary files remove themselves on return.
  if (!Join(leftDone, rightDone, writer, progress)) {
    writer.Abandon();
    return false;
  }
  return writer.Finish();
}

}  // namespace velmora::fxrack

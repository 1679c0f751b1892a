/*
 * Sends one interleaved flow to three outputs, passing it on only when all three are connected,
 * and reports the smallest block any of them wants.
 */
#include "mixers/signal_splitter.h"

#include <algorithm>

#include "core/sample_format.h"
#include "dsp/primitives.h"

namespace velmora::fxrack {

void SignalSplitter::ConnectOutputs(ProcessingObject* first, ProcessingObject* second,
                                    ProcessingObject* third) {
  outputs_[0].store(first, std::memory_order_release);
  outputs_[1].store(second, std::memory_order_release);
  outputs_[2].store(third, std::memory_order_release);
}

int32_t SignalSplitter::Request() {
  int32_t smallest = 0;
  for (size_t i = 0; i < kOutputs; ++i) {
    ProcessingObject* output = outputs_[i].load(std::memory_order_acquire);
    if (!output) return 0;
    // A wish is kept until the next Process, so repeated requests don't ask an output twice; a
    // non-positive wish is asked again.
    if (wanted_[i] <= 0) wanted_[i] = output->Request();
    smallest = i == 0 ? wanted_[i] : std::min(smallest, wanted_[i]);
  }
  return std::max(smallest, 0);
}

int32_t SignalSplitter::Process(int32_t frames, float* buffer) {
  std::array<ProcessingObject*, kOutputs> outputs{};
  for (size_t i = 0; i < kOutputs; ++i) {
    outputs[i] = outputs_[i].load(std::memory_order_acquire);
    if (!outputs[i]) return 0;
  }
  if (frames <= 0 || !buffer) return 0;
  const size_t values = FloatsFor(frames);
  // Both copies are taken before any output runs, since an output may change its buffer in place;
  // the third output gets the original last.
  firstCopy_.assign(buffer, buffer + values);
  secondCopy_.assign(buffer, buffer + values);
  outputs[0]->Process(frames, firstCopy_.data());
  outputs[1]->Process(frames, secondCopy_.data());
  outputs[2]->Process(frames, buffer);
  // Forgets the wishes so the next Request asks every output afresh.
  wanted_.fill(0);
  return frames;
}

}  // namespace velmora::fxrack

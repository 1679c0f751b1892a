/*
 * Routes each input to three buses and keeps a peak history per input. The first connected bus
 * output fixes the block size. Each delivery records the input's bus-0 peak under the lock. The
 * finished sums go to the three outputs in order, but only once all three are connected.
 */
#include "mixers/three_bus_mixer.h"

#include <cmath>

#include "core/result.h"
#include "core/sample_format.h"
#include "dsp/primitives.h"

namespace velmora::fxrack {

int32_t ThreeBusMixer::ConnectBus(int32_t bus, ProcessingObject* output) {
  if (bus < 0 || bus >= kBuses) return FXRACK_INVALID_ARGUMENT;
  outputs_[static_cast<size_t>(bus)].store(output, std::memory_order_release);
  return FXRACK_OK;
}

int32_t ThreeBusMixer::SetInput(int32_t index, float send0, float send1, float send2,
                                float pan) {
  MixerInput* target = input(index);
  if (!target) return FXRACK_INVALID_ARGUMENT;
  target->sends[0].set(send0);
  target->sends[1].set(send1);
  target->sends[2].set(send2);
  target->pan.set(pan);
  return FXRACK_OK;
}

int32_t ThreeBusMixer::Level(int32_t index, int32_t age) {
  MixerInput* target = input(index);
  if (!target || age < 0 || age >= static_cast<int32_t>(MixerInput::kPeakHistory)) return 0;
  // Example: a peak of 0.5 gives 16384. NaN gives 0, and values at or above 2^31 - 1 saturate to
  // INT32_MAX, so the cast never overflows.
  const double scaled = std::trunc(static_cast<double>(target->Peak(static_cast<size_t>(age))) * 32768.0);
  if (!(scaled < 2147483647.0)) return std::isnan(scaled) ? 0 : INT32_MAX;
  return static_cast<int32_t>(scaled);
}

ProcessingObject* ThreeBusMixer::BlockSizeSource() const {
  // Bus 0 is tried first; while it is unconnected, bus 1 and then bus 2 can fix the block size.
  for (const auto& output : outputs_) {
    if (ProcessingObject* o = output.load(std::memory_order_acquire)) return o;
  }
  return nullptr;
}

void ThreeBusMixer::OnDelivered(MixerInput& input, int32_t frames, const float* buffer) {
  const float level = input.sends[0].get();
  const size_t values = FloatsFor(frames);
  const float peak =
      std::max(std::fabs(dsp::Min(buffer, values)), std::fabs(dsp::Max(buffer, values)));
  input.RecordPeak(level == 0.0f ? 0.0f : peak * level);
}

int32_t ThreeBusMixer::PushBlock(std::vector<Bus>& buses, int32_t frames) {
  std::array<ProcessingObject*, kBuses> outputs{};
  for (size_t b = 0; b < outputs.size(); ++b) {
    outputs[b] = outputs_[b].load(std::memory_order_acquire);
    if (!outputs[b]) return 0;  // an output is missing: the inputs go on without a push
  }
  int32_t result = 0;
  // All three outputs are pushed, and only the last output's result is returned.
  for (size_t b = 0; b < outputs.size(); ++b)
    result = outputs[b]->Process(frames, buses[b].sum.data());
  return result;
}

}  // namespace velmora::fxrack

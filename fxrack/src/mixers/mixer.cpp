#include "mixers/mixer.h"

#include <chrono>

#include "core/feeding_thread.h"
#include "core/result.h"

namespace velmora::fxrack {

int32_t Mixer::SetInput(int32_t index, float level, float pan) {
  MixerInput* target = input(index);
  if (!target) return FXRACK_INVALID_ARGUMENT;
  target->sends[0].set(level);
  target->pan.set(pan);
  return FXRACK_OK;
}

int32_t Mixer::PushBlock(std::vector<Bus>& buses, int32_t frames) {
  ProcessingObject* below = next();
  if (!below) return 0;
  // The sum goes on only when the graph below has room for it.
  while (below->Request() <= 0) {
    if (!SleepUnlessStopped(std::chrono::milliseconds(1))) return 0;
  }
  return below->Process(frames, buses[0].sum.data());
}

}  // namespace velmora::fxrack

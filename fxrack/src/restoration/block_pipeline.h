// The frame every restoration filter shares: the flow is cut into half-overlapping
// windows of W frames (hop H = W / 2), each window is treated as a whole, and the treated
// windows are weighted with sin² and added back together. The output runs one hop behind
// the input; until the first window has been taken in, Request asks for one hop more
// than the objects below want.
//
// Blocks of any size pass: input waits until it makes a whole hop, treated hops wait
// until they are asked for, and Request asks for what completes the hops that the
// objects below want now, so they get exactly what they asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "core/node.h"

namespace velmora::fxrack {

class BlockPipeline : public ProcessingObject {
 public:
  int32_t Request() override;
  int32_t Process(int32_t frames, float* buffer) override;

  int32_t windowFrames() const { return window_; }
  int32_t hopFrames() const { return hop_; }
  bool primed() const { return primed_; }

 protected:
  explicit BlockPipeline(int32_t windowFrames);

  // Treats one window of W interleaved stereo frames in place.
  virtual void TreatWindow(float* window) = 0;

  // Empties the pipeline: the next window produces no output and Request adds a hop.
  void Refill();

 private:
  // Takes in the hop waiting in input_, treats its window and queues one treated hop.
  void RunHop();
  // The end of a stream: a last shorter hop goes out as treated, without weighting.
  void FlushShortHop();

  const int32_t window_;
  const int32_t hop_;
  std::vector<float> weights_;   // sin²((k - 0.5) π / W) for k = 0 .. W - 1
  std::vector<float> previous_;  // the last hop taken in (H frames)
  std::vector<float> analysis_;  // previous hop, then the current one (W frames)
  std::vector<float> overlap_;   // weighted second half of the last window (H frames)
  std::vector<float> input_;     // frames of the next hop received so far (H frames)
  int32_t inputFrames_ = 0;
  std::vector<float> output_;    // treated frames not yet passed on
  bool primed_ = false;
  int32_t lastWanted_ = 0;  // what the objects below last asked for (0: no request)
  int32_t asked_ = 0;       // what this filter's last Request asked for
};

}  // namespace velmora::fxrack

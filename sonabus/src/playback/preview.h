// The preview: a WAV file of any format, decoded into memory, played over the output
// engine's current chain (both at half volume) or alone when the engine is stopped.
#pragma once

#include <cstdint>
#include <memory>

#include "effects/mixer.h"
#include "playback/memory_source.h"
#include "playback/output_engine.h"

namespace velmora::sonabus {

class Preview {
 public:
  explicit Preview(OutputEngine& engine) : engine_(engine) {}
  ~Preview() { Stop(); }
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;

  // Gives up silently when the engine is paused or not connected, or the file cannot be
  // decoded. A preview that is already on is stopped first.
  void Start(const char* fileName);
  // True while the preview's sound lasts; clears the active mark once it has run out.
  bool Sounding();
  // Gives the engine its chain back; an engine that was stopped before stops again.
  void Stop();

 private:
  OutputEngine& engine_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<MemorySource> sound_;
  SampleSource* chainBefore_ = nullptr;
  int32_t stateBefore_ = OutputEngine::kStopped;
  bool active_ = false;
};

}  // namespace velmora::sonabus

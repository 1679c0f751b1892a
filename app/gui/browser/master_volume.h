// MasterVolume: the sound card's master volume behind the main window's volume slider. At
// construction it looks for the first mixer device that has lines and binds to it; every
// error of the mixer is ignored (the log shows what happened).
#pragma once

#include <velmora/audio.h>

#include <cstdint>
#include <map>
#include <memory>

namespace velmora {

class MasterVolume {
 public:
  MasterVolume();
  ~MasterVolume();
  MasterVolume(const MasterVolume&) = delete;
  MasterVolume& operator=(const MasterVolume&) = delete;

  // Master volume of the chosen device, 0..65535; 0 and no effect without a mixer.
  uint32_t volume() const;
  void setVolume(uint32_t volume);

  // The device in use (-1 when none was found), its mixer, and the per-line instances
  // (lines 1 and up).
  int chosenDevice() const { return chosen_; }
  audio::Mixer* mixer() const { return mixer_.get(); }
  const std::map<int, std::unique_ptr<audio::Mixer>>& lines() const { return lines_; }

 private:
  void bindFirstMixerWithLines();

  std::unique_ptr<audio::Mixer> mixer_;
  std::map<int, std::unique_ptr<audio::Mixer>> lines_;
  int chosen_ = -1;
};

// The master volume of the running program (nullptr before start-up creates it).
MasterVolume* ProgramMasterVolume();
void SetProgramMasterVolume(MasterVolume* volume);

}  // namespace velmora

// frmMixer: the hidden window that holds the mixer. Its load looks for the first mixer
// device that has lines and binds to it; the main window's volume slider then reads and
// writes that device's master volume through it.
#pragma once

#include <velmora/audio.h>

#include <QWidget>

#include <map>
#include <memory>

namespace velmora {

class frmMixer : public QWidget {
  Q_OBJECT

 public:
  explicit frmMixer(QWidget* parent = nullptr);
  ~frmMixer() override;

  // Runs at load; every error of the mixer is ignored (the log shows what happened).
  void InitMixer();

  // Master volume of the chosen device, 0..65535; 0 and no effect without a mixer.
  uint32_t MasterVolume() const;
  void SetMasterVolume(uint32_t volume);

  // The device in use (-1 when none was found) and the per-line instances (lines 1 and up).
  int chosenDevice() const { return chosen_; }
  const std::map<int, std::unique_ptr<audio::Mixer>>& M() const { return lines_; }
  audio::Mixer* Mixer() const { return mixer_.get(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<audio::Mixer> mixer_;
  std::map<int, std::unique_ptr<audio::Mixer>> lines_;
  int chosen_ = -1;
  int lastTried_ = -1;
};

// The hidden mixer window of the running program (nullptr before start-up loads it).
frmMixer* MixerWindow();
void SetMixerWindow(frmMixer* window);

}  // namespace velmora

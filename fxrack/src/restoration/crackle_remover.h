// Lowers crackle and other steady background noise with the spectral gate. The noise
// profile comes from the mode: 2..6 from the library's noise recordings (camp fire,
// frying, rain, roll, wind), 1 learnt from the first four windows of the signal, 0
// measured from a noise sample read through a reader function.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/param.h"
#include "restoration/frequency_gate.h"

namespace velmora::fxrack {

class CrackleRemover : public SpectralGate {
 public:
  static constexpr int32_t kDefaultMode = 2;
  static constexpr int32_t kLearnedWindows = 4;
  // Scales the powers of 16-bit samples to those of internal samples, per window.
  static constexpr double kRecordingScale = 8.5e-10;

  // Delivers up to `bytes` bytes of 16-bit stereo noise into `buffer`; returns the
  // bytes delivered.
  using NoiseReader = std::function<int32_t(uint8_t* buffer, int32_t bytes)>;

  CrackleRemover();

  // A mode other than the current one prepares the filter again for that mode: its
  // profile is made here, and the processing thread takes it over, refilling the
  // pipeline, before its next block. Modes outside 0..6 are ignored.
  void SetParams(float strength, int32_t automatic, int32_t mode);
  // Where mode 0 reads its noise sample (none by default: mode 0 then keeps the profile);
  // called on the thread that sets the mode.
  void SetNoiseReader(NoiseReader reader) { reader_ = std::move(reader); }

  // The mode last set.
  int32_t mode() const { return mode_; }
  // The factor and learning of the mode the processing thread has taken over.
  float factor() const { return factor_; }
  int32_t learntBlocks() const { return learntBlocks_; }

 protected:
  void InspectSpectrum(const float* spectrum) override;
  double TargetStrength(double energyPerProfile) const override;
  void TakeOver(const Preparation& preparation) override;

 private:
  // The preparation for a mode; its profile is empty when the mode keeps the old one
  // (mode 1 until it has learnt, or a profile that cannot be made).
  Preparation Prepare(int32_t mode) const;
  static std::vector<float> RecordingProfile(std::string_view recordName);
  std::vector<float> ReaderProfile() const;
  // The powers of W-frame blocks of 16-bit stereo, scaled; empty when there was no block.
  static std::vector<float> ProfileFromPcm(const std::function<bool(int16_t* block)>& nextBlock);

  IntParam mode_{kDefaultMode};
  int32_t activeMode_ = kDefaultMode;  // the mode the processing thread works in
  float factor_ = 0.4f;
  int32_t learntBlocks_ = 0;
  NoiseReader reader_;
  std::vector<double> learnt_;  // the powers of the window being learnt
};

}  // namespace velmora::fxrack

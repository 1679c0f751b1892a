// The frame of the two noise filters: each 4096-frame window is transformed as one
// complex signal (left + i right), every bin of each channel is scaled by a gain that
// falls steeply where the channel's power is near the noise profile times `strength`,
// and the window is transformed back. With `automatic` set, `strength` follows the
// ratio of the signal's mean block energy to the profile's sum.
//
// A change of profile (a Decrackle mode, a Denoise slope) is made on the caller's thread
// and taken over by the processing thread before its next block, so a window is never
// treated against a profile that is being replaced.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <fftw3.h>

#include "core/param.h"
#include "restoration/block_pipeline.h"

namespace velmora::fxrack {

// A W-point complex transform in place, scaled by 1/sqrt(W) both ways.
class ComplexTransform {
 public:
  explicit ComplexTransform(int32_t points);
  ~ComplexTransform();
  ComplexTransform(const ComplexTransform&) = delete;
  ComplexTransform& operator=(const ComplexTransform&) = delete;

  float* data() { return reinterpret_cast<float*>(data_); }  // interleaved re, im
  void Forward();
  void Inverse();

 private:
  void Scale();
  int32_t points_;
  fftwf_complex* data_ = nullptr;
  fftwf_plan forward_ = nullptr;
  fftwf_plan inverse_ = nullptr;
};

// Adds each bin's channel powers of a transformed window (four times each channel's
// power; left at 2k, right at 2k + 1, mirrored into bin W - k) to `powers`.
void AddChannelPowers(const float* spectrum, int32_t points, std::vector<double>& powers);

class SpectralGate : public BlockPipeline {
 public:
  static constexpr int32_t kWindowFrames = 4096;

  // Both take over a pending preparation first: they are the processing thread's calls.
  int32_t Request() override;
  int32_t Process(int32_t frames, float* buffer) override;

  float strength() const { return strength_; }
  int32_t automatic() const { return automatic_; }
  // Per bin and channel noise powers (left at 2k, right at 2k + 1) and their sum.
  const std::vector<float>& noiseProfile() const { return profile_; }
  double profileSum() const { return profileSum_; }
  int32_t blockCount() const { return blockCount_; }

 protected:
  SpectralGate(float strength, bool countDcEnergy);

  // What preparing the filter sets, made ready on the caller's thread.
  struct Preparation {
    std::vector<float> profile;  // empty: the profile stays as it is
    int32_t mode = 0;
    float factor = 0;
  };
  // Hands a preparation to the processing thread, replacing one not yet taken over.
  void SchedulePreparation(Preparation preparation);
  // Processing thread: clears the energy statistics, empties the pipeline, sets the
  // profile and calls TakeOver, when a preparation is pending.
  void TakePendingPreparation();
  // The filter's own part of a preparation being taken over (processing thread).
  virtual void TakeOver(const Preparation& /*preparation*/) {}

  void SetProfile(std::vector<float> profile);
  std::vector<float>& profile() { return profile_; }
  void RecomputeProfileSum();
  ComplexTransform& transform() { return transform_; }

  // Called with the transformed window before the gains are applied (learning).
  virtual void InspectSpectrum(const float* /*spectrum*/) {}
  // The strength `automatic` moves towards, from the mean block energy per profile sum.
  virtual double TargetStrength(double energyPerProfile) const = 0;

  FloatParam strength_;
  IntParam automatic_{1};

 private:
  void TreatWindow(float* window) override;

  const bool countDcEnergy_;
  ComplexTransform transform_;
  std::vector<float> profile_;
  double profileSum_ = 0;
  double energyTotal_ = 0;
  int32_t blockCount_ = 0;

  std::mutex preparationMutex_;
  std::optional<Preparation> pending_;
  std::atomic<bool> preparationPending_{false};
};

}  // namespace velmora::fxrack

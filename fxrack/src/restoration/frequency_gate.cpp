/*
 * Wraps FFTW as an in-place complex transform and implements the spectral gate on top of it.
 * TreatWindow loads each stereo window as one complex signal, with left as the real part and right
 * as the imaginary part. It splits each bin into its two channels using conjugate symmetry,
 * applies a gain per channel, recombines them and transforms back. A profile change travels
 * through a mutex-guarded optional plus an atomic flag; Request and Process take it over before
 * any pipeline work.
 */
#include "restoration/frequency_gate.h"

#include <cmath>
#include <mutex>
#include <new>

#include "dsp/fft_plan_lock.h"

namespace velmora::fxrack {

ComplexTransform::ComplexTransform(int32_t points) : points_(points) {
  // FFTW's planner and plan destruction are not thread-safe, so both are done under the shared
  // plan mutex. Executing a plan needs no lock.
  std::lock_guard lock(dsp::FftPlanMutex());
  data_ = fftwf_alloc_complex(static_cast<size_t>(points));
  if (!data_) throw std::bad_alloc();
  forward_ = fftwf_plan_dft_1d(points, data_, data_, FFTW_FORWARD, FFTW_ESTIMATE);
  inverse_ = fftwf_plan_dft_1d(points, data_, data_, FFTW_BACKWARD, FFTW_ESTIMATE);
  // Anything already made is released before throwing bad_alloc, which ProfileFromPcm catches.
  if (!forward_ || !inverse_) {
    if (forward_) fftwf_destroy_plan(forward_);
    if (inverse_) fftwf_destroy_plan(inverse_);
    fftwf_free(data_);
    throw std::bad_alloc();
  }
}

ComplexTransform::~ComplexTransform() {
  std::lock_guard lock(dsp::FftPlanMutex());
  fftwf_destroy_plan(forward_);
  fftwf_destroy_plan(inverse_);
  fftwf_free(data_);
}

void ComplexTransform::Scale() {
  // FFTW does not normalise, so forward followed by inverse would multiply by W. Scaling by
  // 1/sqrt(W) each way, which is 1/64 for W = 4096, makes the round trip exact.
  const float scale = 1.0f / std::sqrt(static_cast<float>(points_));
  float* v = data();
  for (int32_t i = 0; i < 2 * points_; ++i) v[i] *= scale;
}

void ComplexTransform::Forward() {
  fftwf_execute(forward_);
  Scale();
}

void ComplexTransform::Inverse() {
  fftwf_execute(inverse_);
  Scale();
}

void AddChannelPowers(const float* x, int32_t points, std::vector<double>& powers) {
  // With X_k = a+ib and X_{W-k} = c+id, left has 2L_k = (a+c) + i(b−d) and right has 2R_k·i =
  // (a−c) + i(b+d). Their squared magnitudes are the values added. At DC, L = x[0] and R = x[1].
  powers[0] += 4.0 * x[0] * x[0];
  powers[1] += 4.0 * x[1] * x[1];
  for (int32_t k = 1; k <= points / 2; ++k) {
    const double a = x[2 * k], b = x[2 * k + 1];
    const double c = x[2 * (points - k)], d = x[2 * (points - k) + 1];
    const double left = (a + c) * (a + c) + (b - d) * (b - d);
    const double right = (b + d) * (b + d) + (a - c) * (a - c);
    powers[2 * k] += left;
    powers[2 * k + 1] += right;
    // Only k = W/2 is its own mirror, and it is added once.
    if (k != points - k) {
      powers[2 * (points - k)] += left;
      powers[2 * (points - k) + 1] += right;
    }
  }
}

SpectralGate::SpectralGate(float strength, bool countDcEnergy)
    : BlockPipeline(kWindowFrames),
      strength_(strength),
      countDcEnergy_(countDcEnergy),
      transform_(kWindowFrames),
      profile_(2 * kWindowFrames, 0.0f) {}

// A newer preparation replaces one that has not been taken yet. The flag is set after the
// assignment so a reader that sees it will find the value.
void SpectralGate::SchedulePreparation(Preparation preparation) {
  std::lock_guard lock(preparationMutex_);
  pending_ = std::move(preparation);
  preparationPending_.store(true, std::memory_order_release);
}

void SpectralGate::TakePendingPreparation() {
  // The atomic check lets the processing thread skip the mutex on every block where nothing is
  // pending.
  if (!preparationPending_.load(std::memory_order_acquire)) return;
  std::optional<Preparation> preparation;
  {
    std::lock_guard lock(preparationMutex_);
    preparation.swap(pending_);
    preparationPending_.store(false, std::memory_order_relaxed);
  }
  if (!preparation) return;
  // The energy statistics are restarted so automatic strength is not driven by energy measured
  // against the old profile. The pipeline is refilled before the new profile is installed.
  energyTotal_ = 0;
  blockCount_ = 0;
  Refill();
  // An empty profile keeps the old one, but the statistics are still reset and TakeOver still
  // runs.
  if (!preparation->profile.empty()) SetProfile(std::move(preparation->profile));
  TakeOver(*preparation);
}

int32_t SpectralGate::Request() {
  TakePendingPreparation();
  return BlockPipeline::Request();
}

int32_t SpectralGate::Process(int32_t frames, float* buffer) {
  TakePendingPreparation();
  return BlockPipeline::Process(frames, buffer);
}

void SpectralGate::SetProfile(std::vector<float> profile) {
  profile_ = std::move(profile);
  RecomputeProfileSum();
}

void SpectralGate::RecomputeProfileSum() {
  profileSum_ = 0;
  for (float p : profile_) profileSum_ += p;
}

namespace {

// The gain of one channel of one bin: 1 well above the noise, falling fast near it.
float Gain(float noise, float strength, double power) {
  // The negated test also sends NaN power to a gain of 0.
  if (!(power > 0)) return 0.0f;  // nothing there to keep
  // When power equals noise·strength, r = 1.55 and the gain is about 0.15. At ten times that power
  // the gain is about 0.85. As power grows, the gain approaches 1/(0.55⁴+1), about 0.92.
  const double r = noise * strength / power + 0.55;
  const double r2 = r * r;
  return static_cast<float>(1.0 / (r2 * r2 + 1.0));
}

}  // namespace

void SpectralGate::TreatWindow(float* window) {
  constexpr int32_t kW = kWindowFrames;
  float* x = transform_.data();
  for (int32_t i = 0; i < 2 * kW; ++i) x[i] = window[i];
  transform_.Forward();
  // Called before the gains are applied, so learning sees the unfiltered spectrum.
  InspectSpectrum(x);

  // Read once, so every bin of the window uses the same strength and the automatic step below
  // starts from it.
  const float strength = strength_;
  double energy = 0;
  {
    const double pl = 4.0 * x[0] * x[0], pr = 4.0 * x[1] * x[1];
    // DC energy is counted only when countDcEnergy_ is set; the crackle remover sets it and the
    // noise reducer does not.
    if (countDcEnergy_) energy += pl + pr;
    x[0] *= Gain(profile_[0], strength, pl);
    x[1] *= Gain(profile_[1], strength, pr);
  }
  for (int32_t k = 1; k <= kW / 2; ++k) {
    const float a = x[2 * k], b = x[2 * k + 1];
    const float c = x[2 * (kW - k)], d = x[2 * (kW - k) + 1];
    const double pl = double(a + c) * (a + c) + double(b - d) * (b - d);
    const double pr = double(b + d) * (b + d) + double(a - c) * (a - c);
    energy += pl + pr;
    // Halved because a±c and b±d are twice the channel components. At k = W/2 both writes hit the
    // same bin, and the second leaves gL·a in the real part and gR·b in the imaginary part.
    const float gl = Gain(profile_[2 * k], strength, pl) / 2;
    const float gr = Gain(profile_[2 * k + 1], strength, pr) / 2;
    x[2 * k] = gl * (a + c) + gr * (a - c);
    x[2 * k + 1] = gl * (b - d) + gr * (b + d);
    x[2 * (kW - k)] = gl * (a + c) - gr * (a - c);
    x[2 * (kW - k) + 1] = gr * (b + d) - gl * (b - d);
  }
  transform_.Inverse();
  for (int32_t i = 0; i < 2 * kW; ++i) window[i] = x[i];

  energyTotal_ += energy;
  ++blockCount_;
  if (automatic_ && profileSum_ > 0) {
    // The ratio is the mean window energy divided by the profile sum. Each window moves strength
    // 10 % of the way to the target: strength 5 with target 3 becomes 4.8.
    const double target = TargetStrength(energyTotal_ / (blockCount_ * profileSum_));
    strength_ = static_cast<float>(strength - (strength - target) * 0.1);
  }
}

}  // namespace velmora::fxrack

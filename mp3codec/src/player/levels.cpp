// Output levels and the equaliser of the player. Levels are percentages; the wave output
// volume is a 0..65535 pair and the balance a fraction 0..1 kept by the sound output.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/player.h"

namespace velmora::mp3codec {
namespace {

// Used both ways: a percentage becomes a 0..65535 volume by multiplying (100 gives 65535), and a
// volume becomes a percentage by dividing.
constexpr int32_t kMaxLevel = 100;
constexpr double kVolumePerPercent = 655.35;  // 65535 / 100
// Masks a level read back from the output volume to its low seven bits; every level 0..100 fits.
constexpr int32_t kPcmLevelMask = 0x7F;
constexpr uint32_t kMixerMinimum = 0;
constexpr uint32_t kMixerMaximum = audio::kMaxVolume;
// A balance stored as a binary fraction may read back a hair below its percentage.
constexpr double kFractionTolerance = 1e-9;

// Out-of-range input is clamped, never rejected, so every setter returns 0.
int32_t ClampLevel(int32_t level) { return std::clamp(level, 0, kMaxLevel); }

// Drops the fraction first, then keeps the low 16 bits, so 65535.0 stays 65535.
uint32_t Truncate16(double value) { return static_cast<uint32_t>(value) & 0xFFFFu; }

}  // namespace

// The louder side gets the full level and the other is scaled by its distance from the centre.
// With loudest 65535 and balance 0.75, right gets 65535 and left gets 0.25 × 2 × 65535 = 32767.5,
// truncated to 32767; at 0.5 both sides get 65535.
void Player::ApplyVolumeByBalance(uint32_t loudest, double balance) {
  const double level = loudest;
  uint32_t left = 0;
  uint32_t right = 0;
  if (balance > 0.5) {
    right = Truncate16(level);
    left = Truncate16((1.0 - balance) * 2.0 * level);
  } else {
    left = Truncate16(level);
    right = Truncate16(level * balance * 2.0);
  }
  output_->SetVolume(left, right);
}

int32_t Player::SetMasterLevel(int32_t level) {
  std::lock_guard<std::mutex> api(apiMutex_);
  control_.masterLevel = ClampLevel(level);
  if (mixer_) {
    // The product is widened to 64 bits before dividing so the 32-bit volume range cannot
    // overflow; level 50 gives half of kMixerMaximum.
    const auto value = static_cast<uint32_t>(
        kMixerMinimum + static_cast<uint64_t>(kMixerMaximum - kMixerMinimum) * control_.masterLevel / kMaxLevel);
    mixer_->SetMasterVolume(value);
  }
  return 0;
}

int32_t Player::GetMasterLevel() {
  std::lock_guard<std::mutex> api(apiMutex_);
  if (mixer_) {
    const double value = mixer_->MasterVolume();
    // The mixer's value overrides the cached level; the division truncates toward zero.
    control_.masterLevel = static_cast<int32_t>(value / (kMixerMaximum - kMixerMinimum) * kMaxLevel);
  }
  return control_.masterLevel;
}

int32_t Player::SetPCMLevel(int32_t level) {
  std::lock_guard<std::mutex> api(apiMutex_);
  control_.pcmLevel = ClampLevel(level);
  // The output's stored balance fraction is reused, so changing the level keeps the left/right
  // split.
  if (output_) ApplyVolumeByBalance(Truncate16(control_.pcmLevel * kVolumePerPercent), output_->balance());
  return 0;
}

int32_t Player::GetPCMLevel() {
  std::lock_guard<std::mutex> api(apiMutex_);
  if (output_) {
    uint32_t left = 0;
    uint32_t right = 0;
    output_->GetVolume(&left, &right);
    // ApplyVolumeByBalance always puts the full level on the louder side, so the larger of the
    // pair recovers the level: 65535 / 655.35 = 100.
    control_.pcmLevel = static_cast<int32_t>(std::max(left, right) / kVolumePerPercent) & kPcmLevelMask;
  }
  return control_.pcmLevel;
}

int32_t Player::SetBalance(int32_t balance) {
  std::lock_guard<std::mutex> api(apiMutex_);
  control_.balance = ClampLevel(balance);
  if (output_) {
    // Percent to fraction: 25 becomes 0.25, so the left side stays louder.
    const double fraction = control_.balance / static_cast<double>(kMaxLevel);
    output_->set_balance(fraction);
    uint32_t left = 0;
    uint32_t right = 0;
    output_->GetVolume(&left, &right);
    // The current louder volume is spread again by the new balance, so only the split changes, not
    // the loudness.
    ApplyVolumeByBalance(std::max(left, right), fraction);
  }
  return 0;
}

int32_t Player::GetBalance() {
  std::lock_guard<std::mutex> api(apiMutex_);
  if (output_) {
    // 0.29 × 100 evaluates to 28.999999999999996 in doubles; the tolerance lets floor give 29
    // instead of 28.
    control_.balance = static_cast<int32_t>(std::floor(output_->balance() * kMaxLevel + kFractionTolerance));
  }
  return control_.balance;
}

int32_t Player::SetEQUInfo(const EqualizerBands* bands) {
  std::lock_guard<std::mutex> api(apiMutex_);
  // With no source loaded, equaliser calls do nothing and report success.
  if (!source_) return 0;
  // Taken after apiMutex_, as SetPosition does, so the play thread is never inside DecodeFrame
  // while the gains change.
  std::lock_guard<std::mutex> decoder(decoderMutex_);
  if (bands == nullptr) {
    equalizer_.reset();
    source_->SetEqualizer(nullptr);
    return 0;
  }
  // The copy is kept so GetEQUInfo can hand back exactly what was set.
  equalizer_.emplace();
  std::memcpy(equalizer_->data(), bands, equalizer_->size());
  source_->SetEqualizer(equalizer_->data());
  return 0;
}

int32_t Player::GetEQUInfo(EqualizerBands* bands) {
  std::lock_guard<std::mutex> api(apiMutex_);
  if (!source_ || bands == nullptr) return 0;
  if (equalizer_) {
    std::memcpy(bands, equalizer_->data(), equalizer_->size());
  } else {
    // All-zero bands mean a flat equaliser, since EqualizerFactor(0) is 1.
    std::memset(bands, 0, sizeof *bands);
  }
  return 0;
}

}  // namespace velmora::mp3codec

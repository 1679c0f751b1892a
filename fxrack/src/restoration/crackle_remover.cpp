/*
 * Builds the noise profile for each crackle mode and hands it to the spectral gate. Prepare
 * chooses the profile: a named noise record from a resource blob for modes 2 to 6, the reader's
 * noise sample for mode 0, or nothing for mode 1. SchedulePreparation passes it to the processing
 * thread, which installs it and then calls TakeOver to switch the factor and restart learning. In
 * mode 1, InspectSpectrum builds the profile from the first kLearnedWindows windows.
 * TargetStrength turns the energy per profile sum into the strength that automatic mode moves
 * towards.
 */
#include "restoration/crackle_remover.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "fileio/bytes.h"
#include "resource_table.h"

namespace velmora::fxrack {
namespace {

// `factor` scales the target strength in TargetStrength for this mode.
struct ModeSetting {
  std::string_view record;  // empty: not from a recording
  float factor;
};

// The index is the mode number; SetParams only accepts modes inside this table.
constexpr std::array<ModeSetting, 7> kModes = {{
    {"", 1.7f},                  // 0: measured from a noise sample
    {"", 1.7f},                  // 1: learnt from the signal
    {"NS-CAMP-FIREdata", 0.4f},  // 2
    {"NS-FRYINGdata", 1.8f},     // 3
    {"NS-RAINdata", 0.8f},       // 4
    {"NS-ROLLdata", 1.9f},       // 5
    {"NS-WINDdata", 2.0f},       // 6
}};

constexpr int32_t kW = SpectralGate::kWindowFrames;
// The bytes in one window of 16-bit stereo: kW frames × 2 channels × 2 bytes, so 16384 bytes for
// 4096 frames.
constexpr size_t kBlockBytes = static_cast<size_t>(kW) * 4;

// Decodes 2·kW little-endian 16-bit values, interleaved left and right, which is the same re, im
// layout the transform expects.
void DecodeBlock(const uint8_t* pcm, int16_t* block) {
  for (size_t i = 0; i < 2 * static_cast<size_t>(kW); ++i) {
    block[i] = static_cast<int16_t>(uint16_t(pcm[2 * i]) | uint16_t(pcm[2 * i + 1]) << 8);
  }
}

}  // namespace

CrackleRemover::CrackleRemover()
    : SpectralGate(5.0f, true), learnt_(2 * static_cast<size_t>(kW)) {
  // The default mode is installed at once, so the profile is in place before the first block is
  // processed.
  SchedulePreparation(Prepare(kDefaultMode));
  TakePendingPreparation();
}

void CrackleRemover::SetParams(float strength, int32_t automatic, int32_t mode) {
  strength_ = strength;
  automatic_ = automatic;
  // Setting the current mode again rebuilds nothing. An out-of-range mode leaves both mode_ and
  // the active mode unchanged.
  if (mode != mode_ && mode >= 0 && mode < static_cast<int32_t>(kModes.size())) {
    mode_ = mode;
    SchedulePreparation(Prepare(mode));
  }
}

SpectralGate::Preparation CrackleRemover::Prepare(int32_t mode) const {
  const ModeSetting& setting = kModes[static_cast<size_t>(mode)];
  Preparation preparation;
  preparation.mode = mode;
  preparation.factor = setting.factor;
  // Modes 1 and 6 never both apply here. Mode 1, and mode 0 without a reader or without a full
  // block, give an empty profile, so the previous profile stays.
  if (!setting.record.empty()) {
    preparation.profile = RecordingProfile(setting.record);
  } else if (mode == 0) {
    preparation.profile = ReaderProfile();
  }
  return preparation;
}

void CrackleRemover::TakeOver(const Preparation& preparation) {
  activeMode_ = preparation.mode;
  factor_ = preparation.factor;
  learntBlocks_ = 0;
}

// Averages the channel powers of every block that nextBlock supplies, then scales the mean by
// kRecordingScale.
std::vector<float> CrackleRemover::ProfileFromPcm(
    const std::function<bool(int16_t* block)>& nextBlock) {
  std::vector<int16_t> block(2 * static_cast<size_t>(kW));
  std::vector<double> sums(2 * static_cast<size_t>(kW), 0.0);
  int32_t blocks = 0;
  try {
    // A transform of its own, for the time of the measurement: the processing thread
    // may be using the filter's.
    ComplexTransform transform(kW);
    float* x = transform.data();
    while (nextBlock(block.data())) {
      // Each 16-bit value becomes one float: left samples land on real parts and right samples on
      // imaginary parts.
      for (size_t i = 0; i < block.size(); ++i) x[i] = block[i];
      transform.Forward();
      AddChannelPowers(x, kW, sums);
      ++blocks;
    }
  } catch (const std::bad_alloc&) {
    // If the private transform cannot be allocated, the result is an empty profile, which keeps
    // the old one.
    return {};
  }
  if (blocks == 0) return {};
  std::vector<float> profile(sums.size());
  const double scale = kRecordingScale / blocks;
  for (size_t i = 0; i < sums.size(); ++i) profile[i] = static_cast<float>(sums[i] * scale);
  return profile;
}

std::vector<float> CrackleRemover::RecordingProfile(std::string_view recordName) {
  const std::span<const uint8_t> blob = FindResource("NOISEDATA", "STNSDATA");
  const auto* begin = reinterpret_cast<const char*>(blob.data());
  const std::string_view text(begin, blob.size());
  // The record name is searched as text in the blob. The four bytes after the name hold a
  // little-endian byte count, and the PCM data follows them.
  const size_t at = text.find(recordName);
  if (at == std::string_view::npos || at + recordName.size() + 4 > blob.size()) return {};
  const size_t countAt = at + recordName.size();
  const size_t available = blob.size() - (countAt + 4);
  // The count is clamped to the bytes left in the blob, so a count that is too large cannot read
  // past the end.
  const size_t bytes = std::min<size_t>(fileio::ReadLe32(blob.data() + countAt), available);
  const uint8_t* pcm = blob.data() + countAt + 4;
  size_t offset = 0;
  return ProfileFromPcm([&](int16_t* block) {
    // For example, 40000 bytes give two blocks of 16384 bytes; the remaining 7232 bytes are not
    // used.
    if (offset + kBlockBytes > bytes) return false;  // a shorter rest is dropped
    DecodeBlock(pcm + offset, block);
    offset += kBlockBytes;
    return true;
  });
}

std::vector<float> CrackleRemover::ReaderProfile() const {
  if (!reader_) return {};
  std::vector<uint8_t> bytes(kBlockBytes);
  return ProfileFromPcm([&](int16_t* block) {
    // Reading stops at the first short read, and that partial block is discarded.
    if (reader_(bytes.data(), static_cast<int32_t>(kBlockBytes)) <
        static_cast<int32_t>(kBlockBytes)) {
      return false;
    }
    DecodeBlock(bytes.data(), block);
    return true;
  });
}

void CrackleRemover::InspectSpectrum(const float* spectrum) {
  // Learning happens only in mode 1 and only for the first kLearnedWindows windows after a
  // takeover.
  if (activeMode_ != 1 || learntBlocks_ >= kLearnedWindows) return;
  const int32_t n = ++learntBlocks_;
  std::vector<double>& powers = learnt_;
  // learnt_ is reused for each window and cleared first, because AddChannelPowers adds to what it
  // holds.
  std::fill(powers.begin(), powers.end(), 0.0);
  AddChannelPowers(spectrum, kW, powers);
  std::vector<float>& p = profile();
  if (n == 1) std::fill(p.begin(), p.end(), 0.0f);
  // Worked through: P1 = x1/2, P2 = x1/4 + x2/2, P3 = (x1/2 + x2 + x3)/3, P4 = (x1/2 + x2 + x3 +
  // x4)/4.
  const double w = n <= 2 ? 1.0 : 1.0 / (n - 1);
  for (size_t i = 0; i < p.size(); ++i) {
    p[i] = static_cast<float>((p[i] + w * powers[i]) / (1.0 + w));
  }
  // The sum is refreshed so automatic strength is computed against the profile just learnt.
  RecomputeProfileSum();
}

double CrackleRemover::TargetStrength(double energyPerProfile) const {
  // The fifth root flattens the response: with factor 0.4, a ratio of 32 gives f = 0.8. The added
  // term keeps the target above zero; at f = 0 it is 0.02.
  const double f = factor_ * std::pow(energyPerProfile, 0.2);
  return f + 0.0004 / (f + 0.02);
}

}  // namespace velmora::fxrack

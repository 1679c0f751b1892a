/*
 * Fills the encoder's parameter record in two passes: header flags and quality before the source
 * is read, then bit rates and stereo mode once its sample rate and channel count are known. The
 * quality fields and the stereo mode keep their earlier value when their list has no selection.
 */
#include "core/convert/quality_handover.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr int kDefaultBitRateIndex = 8;
constexpr uint32_t kLowRate = 11025;
constexpr int32_t kLowRateCap = 32;
constexpr uint32_t kHalfRate = 22050;
constexpr int32_t kHalfRateCap = 80;

// List index 0..4 -> encoder quality 1, 3, 5, 7, 9 (1 the best of these).
int32_t EncoderQualityOf(int index) { return 2 * index + 1; }

// Only exactly 11025 and 22050 Hz are capped: 128 kbps at 22050 Hz becomes 80, while at 44100 Hz
// it stays 128.
int32_t CapForRate(int32_t kbps, uint32_t sampleRate) {
  if (sampleRate == kLowRate) return std::min(kbps, kLowRateCap);
  if (sampleRate == kHalfRate) return std::min(kbps, kHalfRateCap);
  return kbps;
}

}  // namespace

int32_t BitRateOfIndex(int index) {
  // Any index outside the table, including -1 for no selection, falls back to index 8, which is
  // 128 kbps.
  if (index < 0 || index >= static_cast<int>(kBitRateTable.size())) index = kDefaultBitRateIndex;
  return kBitRateTable[static_cast<std::size_t>(index)];
}

void HandOverFlagsAndQuality(const Mp3QualitySettings& choice, Mp3EncodeParams& params) {
  params.privateBit = choice.privateFlag ? 1 : 0;
  params.crc = choice.writeCrc ? 1 : 0;
  params.copyright = choice.copyright ? 1 : 0;
  params.original = choice.original ? 1 : 0;
  params.writeVbrHeader = choice.vbrWriteHeader ? 1 : 0;
  params.maxBitRate = BitRateOfIndex(choice.maxBitRate);
  if (choice.quality >= 0 && choice.quality < kQualityListEntries)
    params.quality = EncoderQualityOf(choice.quality);
  if (choice.vbrQuality >= 0 && choice.vbrQuality < kQualityListEntries)
    params.vbrQuality = EncoderQualityOf(choice.vbrQuality);
}

void HandOverForSource(const Mp3QualitySettings& choice, uint32_t sampleRate, uint16_t channels,
                       Mp3EncodeParams& params) {
  // This caps the maximum set in the first pass, so it must run after HandOverFlagsAndQuality.
  params.maxBitRate = CapForRate(params.maxBitRate, sampleRate);
  if (choice.cbr) {
    // CBR uses the capped maximum as its one rate; otherwise the rate comes from the minimum list,
    // capped the same way.
    params.bitRate = params.maxBitRate;
  } else {
    params.bitRate = CapForRate(BitRateOfIndex(choice.minBitRate), sampleRate);
  }
  params.stereoMode = choice.stereoMode >= 0 ? choice.stereoMode : params.stereoMode;
  // A mono source overrides any chosen stereo mode.
  if (channels == 1) params.stereoMode = kStereoModeMono;
}

}  // namespace velmora

// Exports of the file writer and the offline operations.
#include "exports/handle.h"
#include "offline/file_writer.h"
#include "offline/reverse_file.h"
#include "offline/scan_wave.h"
#include "offline/time_stretch.h"

using namespace velmora::fxrack;
namespace fxrack = velmora::fxrack;

FXRACK_API int32_t FileWriter_Init(FxrackHandle h, const char* fileName, int32_t sampleRate,
                                   int32_t channels, int32_t bits, int32_t endPosition) {
  return With<FileWriter>(h, [&](FileWriter& w) {
    // A null fileName returns FXRACK_FILE_NOT_CREATED without calling Init; otherwise Init's
    // result is returned.
    return fileName ? w.Init(fileName, sampleRate, channels, bits, endPosition)
                    : FXRACK_FILE_NOT_CREATED;
  });
}
FXRACK_API int32_t FileWriter_SetEndPos(FxrackHandle h, int32_t endPosition) {
  return With<FileWriter>(h, [&](FileWriter& w) { w.SetEndPosition(endPosition); });
}
FXRACK_API int32_t FileWriter_GetPosition(FxrackHandle h) {
  // Returns 0 for a wrong handle, through Get.
  return Get<FileWriter>(h, [](FileWriter& w) { return w.Position(); });
}
FXRACK_API int32_t FileWriter_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t ReverseFile(const char* source, const char* destination,
                               FxrackProgress progress) {
  // Null paths skip the work, and the export reports FXRACK_OK in every case because the result of
  // fxrack::ReverseFile is not used.
  if (source && destination) fxrack::ReverseFile(source, destination, progress);
  return FXRACK_OK;
}

FXRACK_API int32_t ScanWave(const char* fileName, FxrackProgress progress, float* gain,
                            int32_t* leadingSilentFrames, int32_t* endOfSound) {
  // A null fileName yields a default ScanResult instead of a scan.
  const ScanResult result = fileName ? fxrack::ScanWave(fileName, progress) : ScanResult{};
  // Each output pointer is optional: null ones are skipped and the others are written.
  if (gain) *gain = result.gain;
  if (leadingSilentFrames) *leadingSilentFrames = result.leadingSilence;
  if (endOfSound) *endOfSound = result.endOfSound;
  return FXRACK_OK;
}

FXRACK_API int32_t TimeStretchOffline(const char* source, const char* destination,
                                      int32_t percent, int32_t resample, int32_t pitchCorrection,
                                      FxrackStageProgress progress) {
  if (source && destination) {
    // The int flags become bools, so any nonzero value, such as 2 or -1, turns resampling or pitch
    // correction on. The export always reports FXRACK_OK.
    fxrack::TimeStretch({source, destination, percent, resample != 0, pitchCorrection != 0},
                        progress);
  }
  return FXRACK_OK;
}

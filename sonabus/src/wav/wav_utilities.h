// Whole-file operations on WAV files by name.
#pragma once

#include <cstdint>

#include "sonabus.h"

namespace velmora::sonabus {

WAVEFORMATEX ReadWavFormat(const char* fileName);
int32_t WavLengthMs(const char* fileName);
bool AppendSilence(const char* fileName, uint32_t seconds);
bool RemoveEnd(const char* fileName, uint32_t seconds);
// MaxPeak and Normalize take the same ProgressCallback type that Convert2RedBook takes, a function
// from an int32_t byte count to an int32_t.
int32_t MaxPeak(const char* fileName, ProgressCallback callback);
bool Normalize(const char* fileName, ProgressCallback callback);
void DrawWaveform(const char* fileName, WaveCanvas* canvas, int32_t width, int32_t height);
int32_t AmplitudeToTenthDb(int32_t amplitude);
int32_t BeatToDelayMs(uint32_t beatsPerMinute, uint32_t multiplier);

}  // namespace velmora::sonabus

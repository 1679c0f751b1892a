// Exports of the WAV file utilities, the WaveFile reader, the stream writer and ResizeFile.
#include "exports/handle.h"
#include "file/resize_file.h"
#include "wav/stream_writer.h"
#include "wav/wav_utilities.h"
#include "wav/wave_file.h"

using namespace velmora::sonabus;

namespace {
// Every WaveStream_ export acts on this one writer and takes no handle, so the source and file set
// by WaveStream_Init are what a later WaveStream_Start writes.
StreamWriter g_streamWriter;  // one per process
}

SONABUS_API int32_t GetWavHeader(const char* fileName, WAVEFORMATEX* format) {
  // Only a null format pointer fails; otherwise whatever ReadWavFormat returns for the file name
  // is copied into it and the call reports SONABUS_DONE.
  if (!format) return SONABUS_FAILED;
  *format = ReadWavFormat(fileName);
  return SONABUS_DONE;
}
SONABUS_API int32_t GetWavLengthMS(const char* fileName) { return WavLengthMs(fileName); }
SONABUS_API int32_t PauseEinfuegen(const char* fileName, uint32_t seconds) {
  return Outcome(AppendSilence(fileName, seconds));
}
SONABUS_API int32_t PauseLoeschen(const char* fileName, uint32_t seconds) {
  return Outcome(RemoveEnd(fileName, seconds));
}
SONABUS_API int32_t WaveGetMaxPeak(const char* fileName, ProgressCallback callback) {
  return MaxPeak(fileName, callback);
}
SONABUS_API int32_t NormalizeWave(const char* fileName, ProgressCallback callback) {
  return Outcome(Normalize(fileName, callback));
}
SONABUS_API void DrawWave(const char* fileName, WaveCanvas* canvas, int32_t width,
                          int32_t height) {
  DrawWaveform(fileName, canvas, width, height);
}
SONABUS_API int32_t Ampl2TenthdB(int32_t amplitude) { return AmplitudeToTenthDb(amplitude); }
SONABUS_API int32_t Beat2Delay(uint32_t beatsPerMinute, uint32_t multiplier) {
  return BeatToDelayMs(beatsPerMinute, multiplier);
}

SONABUS_API SonabusHandle WaveFile_Create(void) { return Create<WaveFile>(); }
SONABUS_API int32_t WaveFile_LoadFile(SonabusHandle h, const char* fileName) {
  WaveFile* w = As<WaveFile>(h);
  return Outcome(w && w->Load(fileName));
}
SONABUS_API int32_t WaveFile_SetParam(SonabusHandle h, uint32_t startFrame, uint32_t endFrame,
                                      uint32_t loop) {
  return With<WaveFile>(h, [&](WaveFile& w) { w.SetParam(startFrame, endFrame, loop); });
}
SONABUS_API int32_t WaveFile_SetPreload(SonabusHandle h, uint32_t preload) {
  return With<WaveFile>(h, [&](WaveFile& w) { w.SetPreload(preload); });
}
SONABUS_API int32_t WaveFile_GetMaxSamples(SonabusHandle h) {
  WaveFile* w = As<WaveFile>(h);
  // The data size is divided by 4, so 1000 bytes gives 250; a handle that is not a WaveFile gives
  // 0.
  return w ? static_cast<int32_t>(w->dataSize() / 4) : 0;
}
SONABUS_API int32_t WaveFile_Destroy(SonabusHandle h) {
  // Unlike DestroyAny, this requires the handle to be a WaveFile; only then is it deleted through
  // the unique_ptr at the return.
  if (!As<WaveFile>(h)) return SONABUS_FAILED;
  std::unique_ptr<SampleSource> owned(Object(h));
  return SONABUS_DONE;
}

SONABUS_API int32_t WaveStream_Init(SonabusHandle source, const char* fileName) {
  // A null source fails without touching the writer.
  return Outcome(source && g_streamWriter.Init(Object(source), fileName));
}
SONABUS_API int32_t WaveStream_SetEndPos(uint32_t frames) {
  // SetEndPos has no failure path here, so the export always reports SONABUS_DONE.
  g_streamWriter.SetEndPos(frames);
  return SONABUS_DONE;
}
SONABUS_API int32_t WaveStream_Start(ProgressCallback callback) {
  const StreamWriter::Result result = g_streamWriter.Start(callback);
  // Any result of Start other than NotReady and Failed counts as success.
  return Outcome(result != StreamWriter::Result::NotReady &&
                 result != StreamWriter::Result::Failed);
}
SONABUS_API int32_t WaveStream_Cancel(void) {
  g_streamWriter.Cancel();
  return SONABUS_DONE;
}

SONABUS_API int32_t ResizeFile(const char* fileName, int32_t newSize) {
  return Outcome(Resize(fileName, newSize));
}

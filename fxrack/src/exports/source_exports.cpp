// Exports of the sources: WAV file, track, multitrack and transposing sampler.
#include "exports/handle.h"
#include "sources/file_source.h"
#include "sources/wave_drawing.h"

using namespace fxrack;

FXRACK_API int32_t WaveFile_LoadFile(FxrackHandle h, const char* path) {
  return With<FileSource>(h, [&](FileSource& f) { return f.Load(path ? path : ""); });
}
FXRACK_API int32_t WaveFile_CloseFile(FxrackHandle h) {
  return With<FileSource>(h, [](FileSource& f) { f.CloseFile(); });
}
FXRACK_API int32_t WaveFile_SetParam(FxrackHandle h, int32_t start, int32_t end, int32_t loop) {
  return With<FileSource>(h, [&](FileSource& f) { f.SetRange(start, end, loop); });
}
FXRACK_API int32_t WaveFile_SetBufferFlag(FxrackHandle h, uint8_t cacheAllowed) {
  return With<FileSource>(h, [&](FileSource& f) { f.SetCacheAllowed(cacheAllowed != 0); });
}
FXRACK_API int32_t WaveFile_GetDataSize(FxrackHandle h) {
  return Get<FileSource>(h, [](FileSource& f) { return f.DataFrames(); });
}
FXRACK_API int32_t WaveFile_Draw(const char* path, const FxrackCanvas* canvas, int32_t width,
                                 int32_t height) {
  return DrawWaveFile(path, canvas, width, height);
}
FXRACK_API int32_t WaveFile_Destroy(FxrackHandle h) { return DestroyObject(h); }

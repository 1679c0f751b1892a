// Exports of the sources: WAV file, track, multitrack and transposing sampler.
#include "exports/handle.h"
#include "sources/file_source.h"
#include "sources/multi_track.h"
#include "sources/track.h"
#include "sources/transposing_sampler.h"
#include "sources/wave_drawing.h"

using namespace velmora::fxrack;

FXRACK_API int32_t WaveFile_LoadFile(FxrackHandle h, const char* path) {
  // A null path becomes an empty string so Load always receives a string, and Load's status is
  // returned.
  return With<FileSource>(h, [&](FileSource& f) { return f.Load(path ? path : ""); });
}
FXRACK_API int32_t WaveFile_CloseFile(FxrackHandle h) {
  return With<FileSource>(h, [](FileSource& f) { f.CloseFile(); });
}
FXRACK_API int32_t WaveFile_SetParam(FxrackHandle h, int32_t start, int32_t end, int32_t loop) {
  return With<FileSource>(h, [&](FileSource& f) { f.SetRange(start, end, loop); });
}
FXRACK_API int32_t WaveFile_SetBufferFlag(FxrackHandle h, uint8_t cacheAllowed) {
  // Any nonzero byte, such as 1 or 255, allows caching.
  return With<FileSource>(h, [&](FileSource& f) { f.SetCacheAllowed(cacheAllowed != 0); });
}
FXRACK_API int32_t WaveFile_GetDataSize(FxrackHandle h) {
  // DataFrames is narrowed to int32_t, and a wrong handle gives 0.
  return Get<FileSource>(h, [](FileSource& f) { return f.DataFrames(); });
}
FXRACK_API int32_t WaveFile_Draw(const char* path, const FxrackCanvas* canvas, int32_t width,
                                 int32_t height) {
  // Needs no object handle; path and canvas go to DrawWaveFile as given, and its result is
  // returned.
  return DrawWaveFile(path, canvas, width, height);
}
FXRACK_API int32_t WaveFile_Destroy(FxrackHandle h) { return DestroyObject(h); }

namespace {

// A source handle for an entry: null, or a source object; false for anything else.
bool AsSource(FxrackHandle h, SourceObject** source) {
  *source = As<SourceObject>(h);
  // Returns true for a null handle with *source null, true for a SourceObject, and false for any
  // other node, such as an effect.
  return !h || *source;
}

}  // namespace

FXRACK_API int32_t Track_ModifyItem(FxrackHandle h, int32_t index, FxrackHandle source,
                                    int32_t start, int32_t end, int32_t offset) {
  return With<Track>(h, [&](Track& t) -> int32_t {
    SourceObject* entrySource = nullptr;
    // The tests run in order: the entry's kind, then the cycle test, then ModifyItem, whose status
    // is returned.
    if (!AsSource(source, &entrySource)) return FXRACK_INVALID_ARGUMENT;
    // A track that would play itself, directly or through other sources: refused.
    if (entrySource && ReadsFrom(entrySource, &t)) return FXRACK_INVALID_ARGUMENT;
    return t.ModifyItem(index, entrySource, start, end, offset);
  });
}
FXRACK_API int32_t Track_SetParam(FxrackHandle h, int32_t loopStart, int32_t loopEnd,
                                  int32_t loop) {
  return With<Track>(h, [&](Track& t) { t.SetLoop(loopStart, loopEnd, loop); });
}
FXRACK_API int32_t Track_SetCount(FxrackHandle h, int32_t count) {
  return With<Track>(h, [&](Track& t) { t.SetCount(count); });
}
FXRACK_API int32_t Track_SetPriority(FxrackHandle h, int32_t priority) {
  return With<Track>(h, [&](Track& t) { t.SetPriority(priority); });
}
FXRACK_API int32_t Track_Clear(FxrackHandle h) {
  // Clear returns nothing, so a valid Track always yields FXRACK_OK.
  return With<Track>(h, [](Track& t) { t.Clear(); });
}
FXRACK_API int32_t Track_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t MultiTrack_ModifyItem(FxrackHandle h, int32_t index, FxrackHandle source,
                                         FxrackHandle destination) {
  return With<MultiTrack>(h, [&](MultiTrack& m) -> int32_t {
    SourceObject* pairSource = nullptr;
    ProcessingObject* pairDestination = As<ProcessingObject>(destination);
    // Either half may be null. A non-null source must be a SourceObject and a non-null destination
    // must be a ProcessingObject; otherwise FXRACK_INVALID_ARGUMENT is returned before ModifyItem
    // runs.
    if (!AsSource(source, &pairSource) || (destination && !pairDestination))
      return FXRACK_INVALID_ARGUMENT;
    return m.ModifyItem(index, pairSource, pairDestination);
  });
}
FXRACK_API int32_t MultiTrack_SetPriority(FxrackHandle h, int32_t priority) {
  return With<MultiTrack>(h, [&](MultiTrack& m) { m.SetPriority(priority); });
}
FXRACK_API int32_t MultiTrack_Clear(FxrackHandle h) {
  return With<MultiTrack>(h, [](MultiTrack& m) { m.Clear(); });
}
FXRACK_API int32_t MultiTrack_Destroy(FxrackHandle h) { return DestroyObject(h); }

FXRACK_API int32_t Angelizer_SetParam(FxrackHandle h, FxrackHandle source, int32_t loopStart,
                                      int32_t loopEnd, int32_t loop) {
  return With<TransposingSampler>(h, [&](TransposingSampler& a) -> int32_t {
    SourceObject* material = nullptr;
    // As in Track_ModifyItem, a null material passes and reaches SetParam as nullptr.
    if (!AsSource(source, &material)) return FXRACK_INVALID_ARGUMENT;
    // A sampler that would play itself, directly or through other sources: refused.
    if (material && ReadsFrom(material, &a)) return FXRACK_INVALID_ARGUMENT;
    // SetParam returns nothing, so success is reported as FXRACK_OK.
    a.SetParam(material, loopStart, loopEnd, loop);
    return FXRACK_OK;
  });
}
FXRACK_API int32_t Angelizer_ModifyItem(FxrackHandle h, int32_t index, int32_t semitones,
                                        int32_t start, int32_t end) {
  // ModifyItem's result for the item at index, with its semitone shift and range, becomes the
  // status.
  return With<TransposingSampler>(
      h, [&](TransposingSampler& a) { return a.ModifyItem(index, semitones, start, end); });
}
FXRACK_API int32_t Angelizer_Clear(FxrackHandle h) {
  return With<TransposingSampler>(h, [](TransposingSampler& a) { a.Clear(); });
}
FXRACK_API int32_t Angelizer_Destroy(FxrackHandle h) { return DestroyObject(h); }

// Exports of the graph: set-up, the factory, connections and the source controls.
#include "core/globals.h"
#include "core/object_table.h"
#include "core/open_files.h"
#include "core/source_object.h"
#include "exports/handle.h"

using namespace velmora::fxrack;

namespace velmora::fxrack {

int32_t DestroyObject(FxrackHandle h) {
  Node* node = NodeOf(h);
  if (!node) return FXRACK_NULL_HANDLE;
  // The ownership test comes before delete. A node that another object holds, such as a mixer
  // input, is refused with FXRACK_INVALID_ARGUMENT and stays alive for its owner.
  if (!node->DestroyableByCaller()) return FXRACK_INVALID_ARGUMENT;
  delete node;
  return FXRACK_OK;
}

}  // namespace velmora::fxrack

namespace {

constexpr int kWantedOpenFiles = 2048;

// Both handles must be non-null. object may be any node, but next must be a ProcessingObject to
// receive output.
int32_t ConnectAny(FxrackHandle object, FxrackHandle next) {
  if (!object || !next) return FXRACK_NULL_HANDLE;
  ProcessingObject* receiver = As<ProcessingObject>(next);
  if (!receiver) return FXRACK_INVALID_ARGUMENT;
  // A receiver whose output comes back to the object would close a loop: refused.
  if (FeedsInto(receiver, NodeOf(object))) return FXRACK_INVALID_ARGUMENT;
  // Connect is reached only after the loop test, so a refused call changes nothing.
  NodeOf(object)->Connect(receiver);
  return FXRACK_OK;
}

}  // namespace

FXRACK_API int32_t AudioInit(void) {
  // The result of raising the limit to 2048 is ignored, and AudioInit always reports FXRACK_OK.
  RaiseOpenFileLimit(kWantedOpenFiles);
  return FXRACK_OK;
}

FXRACK_API int32_t SetCacheLimit(int32_t frames) {
  SetCacheLimitFrames(frames);
  // Returns the limit read back through CacheLimit() rather than the frames that were requested.
  return CacheLimit();
}

// HandleOf passes the pointer through unchanged, so a null from CreateObject reaches the caller as
// a null handle.
FXRACK_API FxrackHandle Object_Create(int32_t typeId) { return HandleOf(CreateObject(typeId)); }

FXRACK_API int32_t Plugin_Connect(FxrackHandle object, FxrackHandle next) {
  return ConnectAny(object, next);
}
FXRACK_API int32_t Input_Connect(FxrackHandle object, FxrackHandle next) {
  return ConnectAny(object, next);
}

FXRACK_API int32_t Input_Play(FxrackHandle h) {
  return With<SourceObject>(h, [](SourceObject& s) { return s.Play(); });
}
FXRACK_API int32_t Input_Pause(FxrackHandle h) {
  return With<SourceObject>(h, [](SourceObject& s) { return s.Pause(); });
}
FXRACK_API int32_t Input_Stop(FxrackHandle h) {
  return With<SourceObject>(h, [](SourceObject& s) { return s.Stop(); });
}
FXRACK_API int32_t Input_Resume(FxrackHandle h) {
  return With<SourceObject>(h, [](SourceObject& s) { return s.Resume(); });
}
FXRACK_API int32_t Input_GetState(FxrackHandle h) {
  return Get<SourceObject>(h, [](SourceObject& s) { return s.GetState(); });
}
FXRACK_API int32_t Input_SetPos(FxrackHandle h, int32_t position) {
  return With<SourceObject>(h, [&](SourceObject& s) { s.SetPos(position); });
}
FXRACK_API int32_t Input_GetStartPosition(FxrackHandle h) {
  return Get<SourceObject>(h, [](SourceObject& s) { return s.StartPosition(); });
}

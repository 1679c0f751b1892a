// What every export shim shares: turning handles into objects and objects into handles.
#pragma once

#include <memory>
#include <new>

#include "core/sample_source.h"
#include "sonabus.h"

namespace velmora::sonabus {

inline SampleSource* Object(SonabusHandle h) { return static_cast<SampleSource*>(h); }

// The object behind a handle if it is of kind T; null for a null handle or another kind.
template <typename T>
T* As(SonabusHandle h) {
  return h ? dynamic_cast<T*>(Object(h)) : nullptr;
}

// A new object of kind T as a handle (its SampleSource address); null when memory runs out.
template <typename T>
SonabusHandle Create() {
  try {
    return static_cast<SampleSource*>(std::make_unique<T>().release());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The result of an export that acts: SONABUS_DONE when `done`, else SONABUS_FAILED.
inline int32_t Outcome(bool done) { return done ? SONABUS_DONE : SONABUS_FAILED; }

// Runs `action` on the object if the handle is of kind T: SONABUS_DONE, else SONABUS_FAILED.
template <typename T, typename Action>
int32_t With(SonabusHandle h, Action action) {
  T* object = As<T>(h);
  if (!object) return SONABUS_FAILED;
  action(*object);
  return SONABUS_DONE;
}

}  // namespace velmora::sonabus

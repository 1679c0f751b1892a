// What every export shim shares: handles to objects and back, the null-handle check and
// the result mapping. The shims hold no algorithm.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/node.h"
#include "core/result.h"
#include "fxrack.h"

namespace velmora::fxrack {

// Handles are the objects' Node addresses.
inline Node* NodeOf(FxrackHandle h) { return static_cast<Node*>(h); }
inline FxrackHandle HandleOf(Node* node) { return node; }

// The object behind a handle if it is of kind T; null for a null handle or another kind.
template <typename T>
T* As(FxrackHandle h) {
  return h ? dynamic_cast<T*>(NodeOf(h)) : nullptr;
}

// Runs `action` on the object: FXRACK_NULL_HANDLE when there is no object of kind T, else the
// action's result (FXRACK_OK for an action that returns nothing).
template <typename T, typename Action>
int32_t With(FxrackHandle h, Action action) {
  T* object = As<T>(h);
  if (!object) return FXRACK_NULL_HANDLE;
  if constexpr (std::is_void_v<decltype(action(*object))>) {
    action(*object);
    return FXRACK_OK;
  } else {
    return static_cast<int32_t>(action(*object));
  }
}

// Getters: the value, or 0 when there is no object of kind T.
template <typename T, typename Getter>
int32_t Get(FxrackHandle h, Getter getter) {
  T* object = As<T>(h);
  return object ? static_cast<int32_t>(getter(*object)) : 0;
}

// Every _Destroy export: releases whatever the object owns and frees it. Null and objects
// that belong to another object (mixer inputs) are ignored.
int32_t DestroyObject(FxrackHandle h);

}  // namespace velmora::fxrack

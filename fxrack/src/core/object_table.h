// The factory behind Object_Create: one table from type id to kind.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/node.h"

namespace velmora::fxrack {

using Factory = std::unique_ptr<Node> (*)();

template <typename Kind>
std::unique_ptr<Node> Make() {
  return std::make_unique<Kind>();
}

struct ObjectKind {
  int32_t id;
  const char* name;  // the kind's exported name (its exports are Name_...)
  Factory make;      // null while the kind is reserved but not built
};

// Every type id the library knows, built or reserved.
std::span<const ObjectKind> ObjectKinds();

// A new object of that kind with default parameters; null for an unknown or reserved id
// and when memory runs out.
Node* CreateObject(int32_t typeId);

}  // namespace velmora::fxrack

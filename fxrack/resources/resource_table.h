// Data linked into the library, found by type and name (the noise recordings of the
// crackle remover are type "NOISEDATA", name "STNSDATA").
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::fxrack {

// The bytes of the resource, or an empty span when there is none of that type and name.
std::span<const uint8_t> FindResource(std::string_view type, std::string_view name);

}  // namespace velmora::fxrack

// Changing the length of any file, whatever it holds.
#pragma once

#include <cstdint>

namespace velmora::sonabus {

// Truncates or extends (with zero bytes) a regular file in place; false when it cannot be
// opened for update or its length cannot be set.
bool Resize(const char* fileName, int32_t newSize);

}  // namespace velmora::sonabus

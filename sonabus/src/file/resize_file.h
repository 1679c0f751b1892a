// Changing the length of any file, whatever it holds.
#pragma once

#include <cstdint>

namespace sonabus {

// Truncates or extends (with zero bytes) the file; false only when it cannot be opened
// for update.
bool Resize(const char* fileName, int32_t newSize);

}  // namespace sonabus

// The exported result codes inside the library: FxrackResult of fxrack.h.
#pragma once

#include "fxrack.h"

namespace velmora::fxrack {

using Result = FxrackResult;

}  // namespace velmora::fxrack

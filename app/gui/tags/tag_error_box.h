// The window program's answer to a failed tag read or write: the message box.
#pragma once

#include "core/tags/id3v1.h"

namespace velmora {

// Shows the message in the application's message box, titled with the program name.
TagErrorReporter MessageBoxTagErrorReporter();

}  // namespace velmora

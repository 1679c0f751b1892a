#include "gui/tags/tag_error_box.h"

#include "core/frame/texts.h"
#include "gui/frame/message_dialog.h"

namespace velmora {

TagErrorReporter MessageBoxTagErrorReporter() {
  return [](const QString& message) { ShowMessage(message, kStyleOk, LoadText(0)); };
}

}  // namespace velmora

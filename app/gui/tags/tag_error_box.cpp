/*
 * Builds a tag error reporter that shows each message in an OK message box.
 */
#include "gui/tags/tag_error_box.h"

#include "core/shell/texts.h"
#include "gui/shell/message_dialog.h"

namespace velmora {

TagErrorReporter MessageBoxTagErrorReporter() {
  return [](const QString& message) { ShowMessage(message, kStyleOk, LoadText(0)); };
}

}  // namespace velmora

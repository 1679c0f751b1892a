/*
 * Forwards the conversion's dialog and choice calls to the application's message box, the main
 * window's file chooser, the quality dialog and the tag editor.
 */
#include "gui/convert/conversion_glue.h"

#include "gui/convert/quality_dialog.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/texts.h"
#include "gui/tags/tag_editor_dialog.h"

namespace velmora {

int MessageBoxDialogs::ShowMessage(const QString& text, int style) {
  return velmora::ShowMessage(text, style, LoadText(0));
}

FileChoice MessageBoxDialogs::ChooseFile(ChooserMode mode, const QString& startFolder,
                                         const QString& fileName) {
  return chooser_ ? chooser_(mode, startFolder, fileName) : FileChoice{};
}

void MessageBoxDialogs::ShowParameters(const QString& text) {
  ShowStandardMessage(text, QString());
}

// Each call fetches the dialog through its function before reading from it.
Mp3QualitySettings DialogChoices::Quality() { return quality_()->currentChoice(); }
TagEntries DialogChoices::ReadTagEntries() { return tags_()->entries(); }
void DialogChoices::ClearTagEntries() { tags_()->clearEntries(); }

}  // namespace velmora

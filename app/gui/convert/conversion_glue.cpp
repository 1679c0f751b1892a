#include "gui/convert/conversion_glue.h"

#include "gui/convert/frmMP3info.h"
#include "gui/frame/message_box.h"
#include "core/frame/texts.h"
#include "gui/tags/frmMP3tag.h"

namespace velmora {

int MessageBoxDialogs::ShowMessage(const QString& text, int style) {
  return velmora::ShowMessage(text, style, LoadText(0));
}

FileChoice MessageBoxDialogs::ChooseFile(int mode, const QString& startFolder,
                                         const QString& fileName) {
  return chooser_ ? chooser_(mode, startFolder, fileName) : FileChoice{};
}

void MessageBoxDialogs::ShowParameters(const QString& text) {
  ShowStandardMessage(text, QString());
}

Mp3QualitySettings DialogChoices::Quality() { return quality_()->CurrentChoice(); }
TagEntries DialogChoices::ReadTagEntries() { return tags_()->Entries(); }
void DialogChoices::ClearTagEntries() { tags_()->ClearEntries(); }

}  // namespace velmora

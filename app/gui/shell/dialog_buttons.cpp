/*
 * Maps the dialog keys to the callbacks held in DialogButtons, and moves the Help, OK and Cancel
 * tips off the buttons and into a ToolTipGroup.
 */
#include "gui/shell/dialog_buttons.h"

#include "gui/controls/graphic_button.h"
#include "gui/controls/tool_tip_group.h"

namespace velmora {

// The matching std::function is called without a check, so an empty one throws
// std::bad_function_call.
bool PressButtonForKey(const QKeyEvent& event, const DialogButtons& buttons) {
  switch (event.key()) {
    case Qt::Key_F1:
      buttons.help();
      return true;
    case Qt::Key_Escape:
      buttons.cancel();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      buttons.ok();
      return true;
    default:
      return false;
  }
}

void SetButtonTips(ToolTipGroup& tips, GraphicButton* help, GraphicButton* ok, GraphicButton* cancel,
                   const ButtonTips& texts) {
  // All three pointers must be non-null, because they are dereferenced here without a check.
  for (GraphicButton* button : {help, ok, cancel}) {
    button->setText(QString());
    button->setToolTip(QString());
  }
  tips.removeAll();
  tips.addTool(help, texts.help);
  tips.addTool(ok, texts.ok);
  tips.addTool(cancel, texts.cancel);
}

}  // namespace velmora

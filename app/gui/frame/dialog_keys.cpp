/*
 * Maps F1, Esc and Return or keypad Enter to a dialog's help, cancel and OK callbacks; any other
 * key returns false.
 */
#include "gui/frame/dialog_keys.h"

namespace velmora {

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

}  // namespace velmora

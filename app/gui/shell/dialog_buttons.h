// The Help, OK and Cancel buttons of the program's dialogs: the keys that stand for them
// (F1 opens the help, Esc cancels, Return and Enter confirm) and their tips.
#pragma once

#include <QKeyEvent>
#include <QString>

#include <functional>

namespace velmora {

struct DialogButtons {
  std::function<void()> ok;
  std::function<void()> cancel;
  std::function<void()> help;
};

// Runs the button the key stands for; false for any other key, which the dialog passes
// on to QDialog.
bool PressButtonForKey(const QKeyEvent& event, const DialogButtons& buttons);

class GraphicButton;
class ToolTipGroup;

// The picture buttons show no text or tip of their own: their tips come from the
// dialog's tool-tip group, which is cleared of any earlier ones first.
struct ButtonTips {
  QString help;
  QString ok;
  QString cancel;
};
void SetButtonTips(ToolTipGroup& tips, GraphicButton* help, GraphicButton* ok, GraphicButton* cancel,
                   const ButtonTips& texts);

}  // namespace velmora

// The keys the program's dialogs answer as their buttons do: F1 opens the help, Esc
// cancels, Return and Enter confirm.
#pragma once

#include <QKeyEvent>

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

}  // namespace velmora

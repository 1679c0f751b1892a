// The application's own message box MessageDialog and ShowMessage, used for nearly every
// message: a background picture, the message, and one (OK) or two (Yes/No) picture buttons.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "core/shell/message_codes.h"
#include "gui/shell/window_drag.h"

class QLabel;
class QLineEdit;
class QCheckBox;

namespace velmora {

class GraphicButton;
class ToolTipGroup;


class MessageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit MessageDialog(QWidget* parent = nullptr);
  ~MessageDialog() override;

  // Message (a line break is added), title and button layout by style code.
  void prepare(const QString& text, int style, const QString& title);

  bool pinned = false;
  // The pressed button's result code as text ("" until a button is pressed).
  QString resultText;

  // Presses button `index` (0 Yes, 1 No, 2 OK).
  void pressButton(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Found by object name in the window tests: messageLabel, titleLabel, buttons0 (Yes),
  // buttons1 (No), buttons2 (OK).
  QLabel* messageLabel_;
  QLabel* titleLabel_;
  std::array<GraphicButton*, 3> buttons_{};
  QLineEdit* inputEdit_;
  QCheckBox* unusedCheck_;
  QLabel* background_;
  ToolTipGroup* tooltips_;
  WindowDragger dragger_{this};
};

// The window a question or message of the program is shown over, so that it stands above
// every other window of the program: the modal dialog or the active window, then the
// window it owns that stands above it (the conversion's progress window over the main
// window). Null when no window of the program is shown.
QWidget* MessageOwner();
// Gives a question or message box the owner above and the highest layer any window of the
// program is in, and raises it when it is shown.
void PlaceAboveEveryWindow(QWidget* box);

// Shows the message box modally over MessageOwner() and answers 6 (Yes), 7 (No) or 1 (OK);
// 0 when the box was closed without a button.
int16_t ShowMessage(const QString& text, int style, const QString& title);

// The system's standard message box (OK only), for the few messages that use it.
void ShowStandardMessage(const QString& text, const QString& title);

// Tests and headless runs answer messages without a window: while a handler is set,
// ShowMessage and ShowStandardMessage call it instead and return its answer.
using MessageHandler = std::function<int16_t(const QString& text, int style, const QString& title)>;
void SetMessageHandler(MessageHandler handler);

// What the program does when a library function cannot be bound: the message box with the
// reason, titled with the program name. Installed with SetBindFailureHandler at start.
void ShowBindFailure(const QString& message);

}  // namespace velmora

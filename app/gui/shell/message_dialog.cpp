/*
 * Provides the program's own message box and the rules for which window a message stands on.
 * ShowMessage and ShowStandardMessage first hand the call to an installed MessageHandler when
 * there is one; otherwise they create a box, re-parent it with PlaceAboveEveryWindow, run it
 * modally and delete it. MessageOwner starts from the active modal or active window, or from a
 * shown top-level window, and walks down to the deepest shown window that one owns. MessageDialog
 * is a borderless picture box: its style code decides which of its three picture buttons show, and
 * the button pressed becomes the result code.
 */
#include "gui/shell/message_dialog.h"

#include "gui/shell/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/artwork.h"
#include "core/shell/texts.h"
#include "gui/shell/window_texts.h"
#include "gui/shell/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

namespace velmora {
namespace {

MessageHandler& Handler() {
  // The function-local static is created on first use. While it is empty, the real dialogs are
  // shown.
  static MessageHandler handler;
  return handler;
}

constexpr int kMargin = 6;  // 90 twips at 15 twips per pixel
// This maps a button index to its result: 0 gives Yes, 1 gives No and 2 gives OK. pressButton
// indexes this array directly, so the index must be 0 to 2.
constexpr int16_t kResults[3] = {kResultYes, kResultNo, kResultOk};

// A window a message may stand on: shown, and neither a pop-up nor a tooltip.
bool IsShownWindow(const QWidget* w) {
  if (!w || !w->isWindow() || !w->isVisible()) return false;
  const Qt::WindowType type = w->windowType();
  // Splash screens are excluded as well as pop-ups and tooltips.
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// True when `w` is a window of `owner`: a child window or a transient window.
bool IsOwnedBy(const QWidget* w, const QWidget* owner) {
  // The parent test compares the parent's top-level window, so a window parented to any widget
  // inside owner counts. The transient test covers windows tied to owner only through their native
  // window.
  if (w->parentWidget() && w->parentWidget()->window() == owner) return true;
  const QWindow* handle = w->windowHandle();
  return handle && owner->windowHandle() && handle->transientParent() == owner->windowHandle();
}

}  // namespace

QWidget* MessageOwner() {
  QWidget* owner = QApplication::activeModalWidget();
  if (!IsShownWindow(owner)) owner = QApplication::activeWindow();
  if (!IsShownWindow(owner)) {
    owner = nullptr;
    // The last match in topLevelWidgets order wins. Windows with a parent, and tool windows, are
    // skipped.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (IsShownWindow(w) && !w->parentWidget() && w->windowType() != Qt::Tool) owner = w;
  }
  if (!owner) return nullptr;
  // A window the owner owns stands above it (a window manager keeps it there): the message
  // goes over that one, and over whatever that one owns.
  const QWidgetList windows = QApplication::topLevelWidgets();
  // The scan starts over after every step down and stops only when no shown window is owned by the
  // current owner. For example, a main window that owns a dialog, which in turn owns another
  // window, ends on that innermost window.
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (QWidget* w : windows) {
      if (w != owner && IsShownWindow(w) && IsOwnedBy(w, owner)) {
        owner = w;
        deeper = true;
        break;
      }
    }
  }
  return owner;
}

void PlaceAboveEveryWindow(QWidget* box) {
  bool onTop = false;
  // The box is given the stay-on-top flag when any other shown window has it, so a window kept on
  // top does not cover the message.
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w != box && IsShownWindow(w) && (w->windowFlags() & Qt::WindowStaysOnTopHint)) onTop = true;
  // Without a shown window the box keeps the owner it was made with.
  QWidget* owner = MessageOwner();
  // setParent keeps the box's own window flags, so the box stays a separate dialog window and does
  // not become a child widget.
  if (owner && owner != box && box->parentWidget() != owner) box->setParent(owner, box->windowFlags());
  if (onTop) box->setWindowFlag(Qt::WindowStaysOnTopHint);
}

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

// The whole layout comes from the logical size of the MBOX_BACKGROUND picture. The labels and
// buttons are placed relative to that size, and the fixed dialog size is the picture plus kMargin,
// a margin that PaintBackground fills.
MessageDialog::MessageDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MessageDialog"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  const QPixmap picture = Picture(QStringLiteral("MBOX_BACKGROUND"));
  const QSize pictureSize = picture.deviceIndependentSize().toSize();
  background_ = new QLabel(this);
  background_->setObjectName(QStringLiteral("picBackground"));
  background_->setPixmap(picture);
  background_->setGeometry(0, 0, pictureSize.width(), pictureSize.height());
  // The filter lets a press or drag on the background label move the box; see eventFilter.
  background_->installEventFilter(this);

  titleLabel_ = new QLabel(this);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setGeometry(36, 5, pictureSize.width() - 44, 20);
  titleLabel_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::kText.name()));
  // The title label lets mouse events through, so a press on it reaches the background label
  // underneath and drags the box from there.
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  messageLabel_ = new QLabel(this);
  messageLabel_->setObjectName(QStringLiteral("messageLabel"));
  messageLabel_->setAlignment(Qt::AlignCenter);
  messageLabel_->setWordWrap(true);
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(11.25);
  messageLabel_->setFont(font);
  messageLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kText.name()));
  // The message area runs from y 38 down to 58 pixels above the bottom, which keeps it clear of
  // the buttons at height - 50.
  messageLabel_->setGeometry(16, 38, pictureSize.width() - 32, pictureSize.height() - 38 - 58);
  messageLabel_->installEventFilter(this);

  const char* icons[3] = {"YES", "NO", "OK"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new GraphicButton(this);
    button->setObjectName(QStringLiteral("buttons%1").arg(i));
    const ButtonPictures pictures = ButtonPicturesFor(QLatin1String(icons[i]));
    button->setNormalPixmap(pictures.normal);
    button->setHoverPixmap(pictures.over);
    button->setPressedPixmap(pictures.pushed);
    button->setHoverCursor(QCursor(Qt::PointingHandCursor));
    button->resize(40, 40);
    connect(button, &GraphicButton::clicked, this, [this, i] { pressButton(i); });
    buttons_[i] = button;
  }
  const int buttonTop = pictureSize.height() - 50;
  const int middle = pictureSize.width() / 2;
  // With the 440-wide picture the middle is 220, so Yes goes at x 170, No at x 230 and OK at x
  // 200, all at y 150. Yes and No are 20 pixels apart, and OK is centred on the middle.
  buttons_[0]->move(middle - 50, buttonTop);
  buttons_[1]->move(middle + 10, buttonTop);
  buttons_[2]->move(middle - 20, buttonTop);

  inputEdit_ = new QLineEdit(this);
  inputEdit_->setObjectName(QStringLiteral("inputEdit"));
  inputEdit_->hide();
  unusedCheck_ = new QCheckBox(this);
  unusedCheck_->setObjectName(QStringLiteral("unusedCheck"));
  unusedCheck_->hide();

  AdjustForLargeFonts(this);
  setFixedSize(pictureSize.width() + kMargin, pictureSize.height() + kMargin);
  PaintBackground(this);
  CenterForm(this);

  // Texts: everything blanked, the buttons' tooltips from the table, captions empty.
  BlankControlTexts(this);
  tooltips_ = new ToolTipGroup(this, 200, 200, 200);
  for (int i = 0; i < 3; ++i) {
    buttons_[i]->setText(QString());
    buttons_[i]->setToolTipText(QString());
    // Button i gets text 30 + i as its tip.
    tooltips_->addTool(buttons_[i], LoadText(30 + i));
  }
  titleLabel_->clear();
  titleLabel_->setToolTip(QString());
  messageLabel_->setToolTip(QString());
  inputEdit_->setToolTip(QString());
  unusedCheck_->setToolTip(QString());
}

MessageDialog::~MessageDialog() = default;

// Style codes 0, 1 and 64 show only OK; 4, 36 and 292 show only Yes and No; any other code shows
// all three buttons. The input line is hidden again on each call.
void MessageDialog::prepare(const QString& text, int style, const QString& title) {
  messageLabel_->setText(text + u'\n');
  titleLabel_->setText(title);
  setWindowTitle(title);
  inputEdit_->hide();
  bool yesNo = true, ok = true;
  switch (style) {
    case 0: case 1: case 64: yesNo = false; break;
    case 4: case 36: case 292: ok = false; break;
    default: break;  // any other code keeps all three buttons
  }
  buttons_[0]->setVisible(yesNo);
  buttons_[1]->setVisible(yesNo);
  buttons_[2]->setVisible(ok);
}

void MessageDialog::pressButton(int index) {
  // The code is kept as text so ShowMessage can read it back after exec, and the same code ends
  // exec.
  resultText = QString::number(kResults[index]);
  hide();
  done(kResults[index]);
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
  const QString key = event->text().toUpper();
  // Texts 40 and 41 hold the accelerator letters for Yes and No, compared without regard to case.
  // Return and Enter press Yes, and Escape presses No; any other key goes on to QDialog.
  if (!key.isEmpty() && key == LoadText(40).toUpper()) pressButton(0);
  else if (!key.isEmpty() && key == LoadText(41).toUpper()) pressButton(1);
  else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) pressButton(0);
  else if (event->key() == Qt::Key_Escape) pressButton(1);
  else QDialog::keyPressEvent(event);
}

bool MessageDialog::eventFilter(QObject* watched, QEvent* event) {
  // The background and the message move the borderless box, unless it is pinned.
  if ((watched == background_ || watched == messageLabel_) && !pinned) {
    if (event->type() == QEvent::MouseButtonPress) {
      dragger_.press(static_cast<QMouseEvent*>(event));
      // Returning true stops the labels from handling the press or move themselves.
      return true;
    }
    if (event->type() == QEvent::MouseMove) {
      dragger_.move(static_cast<QMouseEvent*>(event));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void MessageDialog::mousePressEvent(QMouseEvent* event) {
  // A press on the dialog's own area, such as the margin round the picture, drags the box too.
  if (!pinned) dragger_.press(event);
  QDialog::mousePressEvent(event);
}

void MessageDialog::mouseMoveEvent(QMouseEvent* event) {
  if (!pinned) dragger_.move(event);
  QDialog::mouseMoveEvent(event);
}

void MessageDialog::showEvent(QShowEvent* event) {
  // The box is centred again and takes focus each time it is shown, so key presses reach
  // keyPressEvent.
  CenterForm(this);
  QDialog::showEvent(event);
  raise();
  activateWindow();
  setFocus();
}

void MessageDialog::changeEvent(QEvent* event) {
  // Centred again each time the box becomes the active window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) CenterForm(this);
  QDialog::changeEvent(event);
}

void MessageDialog::closeEvent(QCloseEvent* event) {
  // ShowMessage calls close() before deleting the box, so this clean-up runs on that path.
  tooltips_->removeAll();
  ReleaseButtonPictures(this);
  QDialog::closeEvent(event);
}

int16_t ShowMessage(const QString& text, int style, const QString& title) {
  if (Handler()) return Handler()(text, style, title);
  const bool hadOverride = QApplication::overrideCursor() != nullptr;
  const QCursor remembered = hadOverride ? *QApplication::overrideCursor() : QCursor();
  // While an override cursor is set, an arrow is pushed on top of it so the box can be used;
  // restoreOverrideCursor pops it after the box is gone.
  if (hadOverride) QApplication::setOverrideCursor(Qt::ArrowCursor);
  int16_t result = 0;
  // On the heap and watched: the box belongs to its owner, which may go while it is up.
  QPointer<MessageDialog> box = new MessageDialog;
  PlaceAboveEveryWindow(box);
  box->prepare(text, style, title);
  box->exec();
  // Pending events run before the QPointer is checked. If the box was deleted meanwhile, for
  // example together with its owner, the result stays 0.
  QApplication::processEvents();
  if (box) {
    bool ok = false;
    result = static_cast<int16_t>(box->resultText.toInt(&ok));
    // An empty or non-numeric resultText gives 0.
    if (!ok) result = 0;
    box->close();
    delete box;
  }
  if (hadOverride) QApplication::restoreOverrideCursor();
  (void)remembered;
  return result;
}

void ShowStandardMessage(const QString& text, const QString& title) {
  if (Handler()) {
    // The handler is told this is the standard box through kStyleStandardBox, and its return value
    // is ignored here.
    Handler()(text, kStyleStandardBox, title);
    return;
  }
  // The standard box is a plain QMessageBox with a single OK button, placed over the other windows
  // in the same way as the program's own box.
  QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
  PlaceAboveEveryWindow(box);
  box->exec();
  delete box;
}

// A bind failure is shown as an OK-only box, titled with text 0.
void ShowBindFailure(const QString& message) { ShowMessage(message, kStyleOkOnly, LoadText(0)); }

}  // namespace velmora

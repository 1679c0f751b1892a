/*
 * Provides the program's own message box: a frameless modal dialog drawn over a background
 * picture, with Yes, No and OK picture buttons, a title strip and a centred message. ShowMessage
 * is the entry point. It defers to an installed MessageHandler when one is set; otherwise it
 * builds a box, lets Prepare choose the visible buttons from the style code, runs it, and reads
 * the pressed button's code back from tag. Buttons, Return or Enter, Esc and the yes/no letter
 * keys all end in PressButton, and the window can be dragged by its picture or its message.
 */
#include "gui/frame/message_box.h"

#include "gui/frame/window_layout.h"
#include "gui/controls/ctooltip.h"
#include "gui/controls/graphic_button.h"
#include "gui/frame/artwork.h"
#include "core/frame/texts.h"
#include "gui/frame/window_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <QWindow>

namespace velmora {
namespace {

// A function-local static, so the handler exists on first use; an empty handler means the real
// dialog is shown.
MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}

constexpr int kMargin = 6;  // 90 twips at 15 twips per pixel
// Result codes by button index: 0 is Yes, 1 is No, 2 is OK.
constexpr int16_t kResults[3] = {kResultYes, kResultNo, kResultOk};

}  // namespace

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

frmMBox::frmMBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMBox"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  const QPixmap picture = Picture(QStringLiteral("MBOX_BACKGROUND"));
  const QSize pictureSize = picture.deviceIndependentSize().toSize();
  background_ = new QLabel(this);
  background_->setObjectName(QStringLiteral("picBackground"));
  background_->setPixmap(picture);
  background_->setGeometry(0, 0, pictureSize.width(), pictureSize.height());
  // The background and the message forward their mouse events to eventFilter, which drags the
  // window.
  background_->installEventFilter(this);

  lblMbTitel0 = new QLabel(this);
  lblMbTitel0->setObjectName(QStringLiteral("lblMbTitel0"));
  lblMbTitel0->setGeometry(36, 5, pictureSize.width() - 44, 20);
  lblMbTitel0->setStyleSheet(QStringLiteral("color: #e8eef5; font-weight: bold;"));
  lblMbTitel0->setAttribute(Qt::WA_TransparentForMouseEvents);

  lblMbMeldung = new QLabel(this);
  lblMbMeldung->setObjectName(QStringLiteral("lblMbMeldung"));
  lblMbMeldung->setAlignment(Qt::AlignCenter);
  lblMbMeldung->setWordWrap(true);
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(11.25);
  lblMbMeldung->setFont(font);
  lblMbMeldung->setStyleSheet(QStringLiteral("color: #e8eef5;"));
  // The message area starts below the title strip at y 38 and ends 58 pixels above the bottom,
  // clear of the buttons.
  lblMbMeldung->setGeometry(16, 38, pictureSize.width() - 32, pictureSize.height() - 38 - 58);
  lblMbMeldung->installEventFilter(this);

  const char* icons[3] = {"YES", "NO", "OK"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new GraphicButton(this);
    button->setObjectName(QStringLiteral("picMboxButton%1").arg(i));
    const ButtonPictures pictures = ButtonPicturesFor(QLatin1String(icons[i]));
    button->setBmpNormal(pictures.normal);
    button->setBmpOver(pictures.over);
    button->setBmpPushed(pictures.pushed);
    button->setMouseIcon(QCursor(Qt::PointingHandCursor));
    button->resize(40, 40);
    // Each button passes its own index, which PressButton maps through kResults.
    connect(button, &GraphicButton::Click, this, [this, i] { PressButton(i); });
    picMboxButton[i] = button;
  }
  const int buttonTop = pictureSize.height() - 50;
  const int middle = pictureSize.width() / 2;
  // With 40-pixel buttons, Yes spans middle-50 to middle-10 and No spans middle+10 to middle+50,
  // leaving a 20-pixel gap at the centre; OK is centred on middle.
  picMboxButton[0]->move(middle - 50, buttonTop);
  picMboxButton[1]->move(middle + 10, buttonTop);
  picMboxButton[2]->move(middle - 20, buttonTop);

  // The input line and check box are created hidden, and Prepare hides the input again on every
  // call.
  txtInput = new QLineEdit(this);
  txtInput->setObjectName(QStringLiteral("txtInput"));
  txtInput->hide();
  chkUnused = new QCheckBox(this);
  chkUnused->setObjectName(QStringLiteral("chkUnused"));
  chkUnused->hide();

  // The shrink for large fonts runs before setFixedSize, which then sets the window to the picture
  // size plus kMargin.
  AdjustForLargeFonts(this);
  setFixedSize(pictureSize.width() + kMargin, pictureSize.height() + kMargin);
  PaintBackground(this);
  CenterForm(this);

  // Texts: everything blanked, the buttons' tooltips from the table, captions empty.
  BlankControlTexts(this);
  tooltips_ = new cTooltip(this);
  tooltips_->Create(this);
  tooltips_->DelayTime(cTooltip::kInitial, 500);
  tooltips_->DelayTime(cTooltip::kReshow, 200);
  tooltips_->DelayTime(cTooltip::kInitial, 200);
  tooltips_->MaxTipWidth(200);
  for (int i = 0; i < 3; ++i) {
    picMboxButton[i]->setText(QString());
    picMboxButton[i]->setToolTipText(QString());
    // The Yes, No and OK tips come from text ids 30, 31 and 32.
    tooltips_->AddTool(picMboxButton[i], LoadText(30 + i));
  }
  lblMbTitel0->clear();
  lblMbTitel0->setToolTip(QString());
  lblMbMeldung->setToolTip(QString());
  txtInput->setToolTip(QString());
  chkUnused->setToolTip(QString());
  QThread::msleep(100);
}

frmMBox::~frmMBox() = default;

void frmMBox::Prepare(const QString& text, int style, const QString& title) {
  // A newline is appended to every message.
  lblMbMeldung->setText(text + u'\n');
  lblMbTitel0->setText(title);
  setWindowTitle(title);
  txtInput->hide();
  bool yesNo = true, ok = true;
  // Style codes 0, 1 and 64 show only OK, and 4, 36 and 292 show only Yes and No; for example,
  // style 36 hides OK.
  switch (style) {
    case 0: case 1: case 64: yesNo = false; break;
    case 4: case 36: case 292: ok = false; break;
    default: break;  // any other code keeps all three buttons
  }
  picMboxButton[0]->setVisible(yesNo);
  picMboxButton[1]->setVisible(yesNo);
  picMboxButton[2]->setVisible(ok);
}

void frmMBox::PressButton(int index) {
  // tag keeps the code as text so ShowMessage can read it after exec, and done makes exec return
  // the same code.
  tag = QString::number(kResults[index]);
  hide();
  done(kResults[index]);
}

void frmMBox::keyPressEvent(QKeyEvent* event) {
  // The typed character, upper-cased, is compared with the upper-cased texts 40 and 41 for Yes and
  // No; keys that produce no text, such as Return, skip those comparisons. Return and Enter then
  // act as Yes, and Esc acts as No.
  const QString key = event->text().toUpper();
  if (!key.isEmpty() && key == LoadText(40).toUpper()) PressButton(0);
  else if (!key.isEmpty() && key == LoadText(41).toUpper()) PressButton(1);
  else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) PressButton(0);
  else if (event->key() == Qt::Key_Escape) PressButton(1);
  else QDialog::keyPressEvent(event);
}

bool frmMBox::eventFilter(QObject* watched, QEvent* event) {
  // Dragging works only while bDontMove is false; any press on the two widgets is consumed,
  // whichever button is used.
  if ((watched == background_ || watched == lblMbMeldung) && !bDontMove) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        // This is the offset from the window's top-left to the cursor. With the window at
        // (100,100) and a press at (130,140), it is (30,40); moving the cursor to (200,300) then
        // puts the window at (170,260).
        dragStart_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
      }
      return true;
    }
    if (event->type() == QEvent::MouseMove && dragging_) {
      auto* e = static_cast<QMouseEvent*>(event);
      move(e->globalPosition().toPoint() - dragStart_);
      return true;
    }
    // The release ends the drag but is still passed on.
    if (event->type() == QEvent::MouseButtonRelease) dragging_ = false;
  }
  return QDialog::eventFilter(watched, event);
}

void frmMBox::mousePressEvent(QMouseEvent* event) {
  // A press on the window's own surface starts a system move of the window.
  if (!bDontMove && event->button() == Qt::LeftButton && windowHandle())
    windowHandle()->startSystemMove();
  QDialog::mousePressEvent(event);
}

void frmMBox::mouseMoveEvent(QMouseEvent* event) { QDialog::mouseMoveEvent(event); }

void frmMBox::showEvent(QShowEvent* event) {
  // The box is re-centred at every showing, then activated and focused so keys reach
  // keyPressEvent.
  CenterForm(this);
  QDialog::showEvent(event);
  activateWindow();
  setFocus();
}

void frmMBox::changeEvent(QEvent* event) {
  // Centred again each time the box becomes the active window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) CenterForm(this);
  QDialog::changeEvent(event);
}

void frmMBox::closeEvent(QCloseEvent* event) {
  // Tips and button pictures are released before the close goes ahead.
  tooltips_->RemoveAll();
  ReleaseButtonPictures(this);
  QDialog::closeEvent(event);
}

int16_t ShowMessage(const QString& text, int style, const QString& title) {
  // An installed handler answers instead of any dialog, and its return is passed through
  // unchanged.
  if (Handler()) return Handler()(text, style, title);
  const bool hadOverride = QApplication::overrideCursor() != nullptr;
  const QCursor remembered = hadOverride ? *QApplication::overrideCursor() : QCursor();
  // A pushed arrow cursor covers any busy cursor while the box is up; restoreOverrideCursor pops
  // it afterwards, bringing back the earlier one.
  if (hadOverride) QApplication::setOverrideCursor(Qt::ArrowCursor);
  int16_t result = 0;
  {
    // The box lives only in this block, so it is destroyed before the cursor is restored; its
    // parent is whichever window is active.
    frmMBox box(QApplication::activeWindow());
    box.Prepare(text, style, title);
    box.exec();
    QApplication::processEvents();
    QThread::msleep(50);
    bool ok = false;
    // If the box closes without a button press, tag is still empty, toInt fails and the result is
    // 0; pressing No gives kResultNo.
    result = static_cast<int16_t>(box.tag.toInt(&ok));
    if (!ok) result = 0;
    box.close();
  }
  if (hadOverride) QApplication::restoreOverrideCursor();
  (void)remembered;
  return result;
}

void ShowStandardMessage(const QString& text, const QString& title) {
  if (Handler()) {
    // The handler gets kStyleStandardBox as the style, and its return is ignored.
    Handler()(text, kStyleStandardBox, title);
    return;
  }
  // Without a handler this uses Qt's standard information box, not frmMBox.
  QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}

// Shows an OK-only box titled with text 0.
void ShowBindFailure(const QString& message) { ShowMessage(message, kStyleOkOnly, LoadText(0)); }

}  // namespace velmora

/*
 * Shows a frameless progress window for the batch conversion and keeps it on top. Its bar, four
 * value columns, file counter and details box are written by the conversion through the
 * ProgressView methods. The cancel button only sets bCancel, which the conversion polls through
 * Cancelled(), and once it is set SetPercent stops moving the bar. init_frmSchreibFortschritt
 * resets the texts and puts "--" in every value, and the constructor calls it before it clears
 * bCancel. The window is moved by dragging, ignores every key and cannot be dismissed through
 * reject, so only Close hides it.
 */
#include "gui/convert/frmSchreibFortschritt.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWindow>

#include "gui/frame/window_layout.h"
#include "gui/controls/ctooltip.h"
#include "gui/controls/graphic_button.h"
#include "gui/convert/dialog_art.h"
#include "core/frame/texts.h"

namespace velmora {

namespace {

const QColor kBarColour(116, 132, 38);
const QColor kBarBackground(214, 214, 189);
const QColor kWindowColour(53, 55, 99);
const QSize kPictureSize(440, 262);
constexpr int kBorderPixels = 6;  // 90 twips at 15 twips per pixel
const QString kNoValue = QStringLiteral("--");

// Creates a positioned white label on a transparent background for captions on the dark window.
QLabel* MakeLabel(QWidget* parent, const QRect& where, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(parent);
  label->setGeometry(where);
  label->setAlignment(align);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return label;
}

// Builds a value label: it is centred, bold and pale, and its style sheet replaces the one set by
// MakeLabel.
QLabel* MakeValue(QWidget* parent, const QRect& where) {
  auto* label = MakeLabel(parent, where, Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: #f4f4dc; font-weight: bold; background: transparent;"));
  return label;
}

}  // namespace

frmSchreibFortschritt::frmSchreibFortschritt(QWidget* owner)
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Owned by the main window only as a transient window, not as a child widget: the
  // conversion disables the main window, and a child would be disabled with it, cancel
  // button included.
  if (owner != nullptr) {
    // winId() forces the native window to exist, so windowHandle() is not null when the transient
    // parent is set.
    winId();
    if (QWindow* ownerWindow = owner->window()->windowHandle())
      windowHandle()->setTransientParent(ownerWindow);
  }
  setObjectName(QStringLiteral("frmSchreibFortschritt"));
  // The window is not modal, so the conversion keeps running while it is shown.
  setModal(false);
  setAutoFillBackground(true);
  QPalette windowPalette = palette();
  windowPalette.setColor(QPalette::Window, kWindowColour);
  setPalette(windowPalette);

  // The background is created first, and later siblings are stacked above it, so every other
  // control draws on top of the picture.
  background_ = new QLabel(this);
  background_->setGeometry(QRect(QPoint(0, 0), kPictureSize));
  background_->setPixmap(DialogBackground(kPictureSize, kWindowColour));

  lblDialogTitel = MakeLabel(this, QRect(16, 8, 300, 24));
  QFont titleFont = lblDialogTitel->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  titleFont.setBold(true);
  lblDialogTitel->setFont(titleFont);

  lblSonstiges = MakeLabel(this, QRect(16, 38, 408, 68), Qt::AlignCenter);
  lblSonstiges->setFrameShape(QFrame::Box);
  lblSonstiges->setWordWrap(true);
  lblSonstiges->setStyleSheet(
      QStringLiteral("color: white; border: 1px solid #9a9cc8; background: rgba(0,0,0,40);"));

  pbStatus = new QProgressBar(this);
  pbStatus->setGeometry(16, 114, 408, 20);
  pbStatus->setRange(0, 100);
  pbStatus->setTextVisible(false);

  imgDatenInfo = new QFrame(this);
  imgDatenInfo->setGeometry(16, 142, 408, 66);
  imgDatenInfo->setFrameShape(QFrame::Box);
  imgDatenInfo->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #9a9cc8; }"));
  // The four columns of 102 px fill the 408 px frame exactly. Column i starts at x i * 102, so the
  // elapsed time column starts at x 306.
  const int columnWidth = 102;
  for (int i = 0; i < 4; ++i) {
    lblTitle[i] = MakeLabel(imgDatenInfo, QRect(i * columnWidth, 6, columnWidth, 22), Qt::AlignCenter);
    // The frame's "QFrame" rule would also reach these labels, since QLabel derives from QFrame.
    // "border: none" keeps each label free of its own box.
    lblTitle[i]->setStyleSheet(QStringLiteral("color: white; border: none;"));
  }
  lblInsgKopiePro = MakeValue(imgDatenInfo, QRect(0, 34, columnWidth, 24));
  lblInsgKopieSpeed = MakeValue(imgDatenInfo, QRect(columnWidth, 34, columnWidth, 24));
  LblInsgKopieRestzeit = MakeValue(imgDatenInfo, QRect(2 * columnWidth, 34, columnWidth, 24));
  lblInsgKopieZeit = MakeValue(imgDatenInfo, QRect(3 * columnWidth, 34, columnWidth, 24));
  for (QLabel* value : {lblInsgKopiePro, lblInsgKopieSpeed, LblInsgKopieRestzeit, lblInsgKopieZeit})
    value->setStyleSheet(value->styleSheet() + QStringLiteral(" border: none;"));

  lbldatei = MakeLabel(this, QRect(16, 216, 60, 18), Qt::AlignCenter);
  lblKopieNr = MakeValue(this, QRect(16, 234, 60, 20));
  lblVon = MakeLabel(this, QRect(84, 216, 60, 18), Qt::AlignCenter);
  lblKopieInsgAnz = MakeValue(this, QRect(84, 234, 60, 20));

  imgAbbrechen = new GraphicButton(this);
  PaintDialogButton(imgAbbrechen, ButtonSymbol::Cancel);
  // The cancel button is right-aligned 16 px from the picture's right edge, level with the file
  // counter.
  imgAbbrechen->move(kPictureSize.width() - 16 - imgAbbrechen->width(), 218);
  connect(imgAbbrechen, &GraphicButton::Click, this, &frmSchreibFortschritt::OnCancelClick);

  // The bar in the dialog's colours.
  QPalette barPalette = pbStatus->palette();
  barPalette.setColor(QPalette::Highlight, kBarColour);
  barPalette.setColor(QPalette::Base, kBarBackground);
  barPalette.setColor(QPalette::Window, kBarBackground);
  pbStatus->setPalette(barPalette);
  pbStatus->setStyleSheet(QStringLiteral(
      "QProgressBar { background: rgb(214,214,189); border: 1px solid #202040; }"
      "QProgressBar::chunk { background: rgb(116,132,38); }"));

  tooltips_ = new cTooltip(this);
  tooltips_->Create(this);
  tooltips_->DelayTime(cTooltip::kInitial, 200);
  tooltips_->DelayTime(cTooltip::kReshow, 200);
  tooltips_->MaxTipWidth(200);

  AdjustForLargeFonts(this);
  // The fixed size is the picture plus the border, 446 by 268 px.
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  init_frmSchreibFortschritt();
  bCancel = false;
}

frmSchreibFortschritt::~frmSchreibFortschritt() = default;

// Can be called again between runs: it shows the figures frame, reloads the texts and blanks all
// six value fields to "--" until the conversion writes them.
void frmSchreibFortschritt::init_frmSchreibFortschritt() {
  imgDatenInfo->show();
  setWindowTitle(LoadText(0));
  settexte();
  for (QLabel* value : {lblInsgKopiePro, lblInsgKopieSpeed, LblInsgKopieRestzeit,
                        lblInsgKopieZeit, lblKopieNr, lblKopieInsgAnz})
    value->setText(kNoValue);
}

void frmSchreibFortschritt::settexte() {
  lblDialogTitel->setText(LoadText(14000));
  lblSonstiges->setText(LoadText(14210));
  lblSonstiges->setToolTip(LoadText(14005));
  // Title i sits above the value in column i (percent, speed, remaining, elapsed), so the text ids
  // must follow that column order.
  for (int i = 0; i < 4; ++i) lblTitle[i]->setText(LoadText(14203 + i));
  lblInsgKopiePro->setToolTip(LoadText(14006));
  lblInsgKopieSpeed->setToolTip(LoadText(14002));
  LblInsgKopieRestzeit->setToolTip(LoadText(14001));
  lblInsgKopieZeit->setToolTip(LoadText(14003));
  lbldatei->setText(LoadText(14208));
  lblKopieNr->setToolTip(LoadText(14010));
  lblVon->setText(LoadText(14209));
  lblKopieInsgAnz->setToolTip(LoadText(14011));
  imgAbbrechen->setText(QString());
  tooltips_->RemoveAll();
  tooltips_->AddTool(imgAbbrechen, LoadText(14004));
}

// While a cancel is pending the bar freezes at its last value. Otherwise the value is clamped, so
// 0 shows as 1 and 150 shows as 100.
void frmSchreibFortschritt::SetPercent(int percent) {
  if (bCancel) return;
  percent = std::clamp(percent, 1, 100);
  pbStatus->setValue(percent);
  pbStatus->setToolTip(LoadText(14012) + QString::number(percent) + LoadText(14013));
}

// The flag is only set here. processEvents lets pending events run, and the conversion acts on the
// flag when it next reads Cancelled().
void frmSchreibFortschritt::OnCancelClick() {
  bCancel = true;
  QApplication::processEvents();
}

void frmSchreibFortschritt::Open() { show(); }
// The tooltips are removed and the window is hidden, but the object is kept for reuse.
void frmSchreibFortschritt::Close() {
  tooltips_->RemoveAll();
  hide();
}
void frmSchreibFortschritt::SetDetails(const QString& text) { lblSonstiges->setText(text); }
void frmSchreibFortschritt::SetFileNumber(int number) { lblKopieNr->setText(QString::number(number)); }
void frmSchreibFortschritt::SetFileCount(int count) { lblKopieInsgAnz->setText(QString::number(count)); }
void frmSchreibFortschritt::SetElapsed(const QString& text) { lblInsgKopieZeit->setText(text); }
void frmSchreibFortschritt::SetRemaining(const QString& text) { LblInsgKopieRestzeit->setText(text); }
void frmSchreibFortschritt::SetSpeed(const QString& text) { lblInsgKopieSpeed->setText(text); }
QString frmSchreibFortschritt::PercentText() const { return lblInsgKopiePro->text(); }
void frmSchreibFortschritt::SetPercentText(const QString& text) { lblInsgKopiePro->setText(text); }
void frmSchreibFortschritt::TakeFocus() {
  activateWindow();
  setFocus();
}

void frmSchreibFortschritt::keyPressEvent(QKeyEvent* event) {
  // No key has a command here; Esc in particular does not cancel.
  event->accept();
}

// Left empty, so the window cannot be dismissed through QDialog's reject path. It stays up until
// Close.
void frmSchreibFortschritt::reject() {}

// The window has no title bar, so a press and the following moves are handed to dragger_, which
// was built with this dialog.
void frmSchreibFortschritt::mousePressEvent(QMouseEvent* event) { dragger_.Press(event); }

void frmSchreibFortschritt::mouseMoveEvent(QMouseEvent* event) { dragger_.Move(event); }

}  // namespace velmora

#include "gui/convert/conversion_progress_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWindow>

#include "gui/frame/window_layout.h"
#include "gui/controls/tool_tip_group.h"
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

QLabel* MakeLabel(QWidget* parent, const QRect& where, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(parent);
  label->setGeometry(where);
  label->setAlignment(align);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return label;
}

QLabel* MakeValue(QWidget* parent, const QRect& where) {
  auto* label = MakeLabel(parent, where, Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: #f4f4dc; font-weight: bold; background: transparent;"));
  return label;
}

}  // namespace

ConversionProgressDialog::ConversionProgressDialog(QWidget* owner)
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  // Owned by the main window only as a transient window, not as a child widget: the
  // conversion disables the main window, and a child would be disabled with it, cancel
  // button included. As a transient window it stays above the main window without being
  // kept above every window: the run's messages open over it (MessageOwner).
  if (owner != nullptr) {
    winId();
    if (QWindow* ownerWindow = owner->window()->windowHandle())
      windowHandle()->setTransientParent(ownerWindow);
  }
  setObjectName(QStringLiteral("ConversionProgressDialog"));
  setModal(false);
  setAutoFillBackground(true);
  QPalette windowPalette = palette();
  windowPalette.setColor(QPalette::Window, kWindowColour);
  setPalette(windowPalette);

  background_ = new QLabel(this);
  background_->setGeometry(QRect(QPoint(0, 0), kPictureSize));
  background_->setPixmap(DialogBackground(kPictureSize, kWindowColour));

  titleLabel = MakeLabel(this, QRect(16, 8, 300, 24));
  QFont titleFont = titleLabel->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  titleFont.setBold(true);
  titleLabel->setFont(titleFont);

  detailsLabel = MakeLabel(this, QRect(16, 38, 408, 68), Qt::AlignCenter);
  detailsLabel->setFrameShape(QFrame::Box);
  detailsLabel->setWordWrap(true);
  detailsLabel->setStyleSheet(
      QStringLiteral("color: white; border: 1px solid #9a9cc8; background: rgba(0,0,0,40);"));

  progressBar = new QProgressBar(this);
  progressBar->setGeometry(16, 114, 408, 20);
  progressBar->setRange(0, 100);
  progressBar->setTextVisible(false);

  figuresFrame = new QFrame(this);
  figuresFrame->setGeometry(16, 142, 408, 66);
  figuresFrame->setFrameShape(QFrame::Box);
  figuresFrame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #9a9cc8; }"));
  const int columnWidth = 102;
  for (int i = 0; i < 4; ++i) {
    figureCaptions[i] = MakeLabel(figuresFrame, QRect(i * columnWidth, 6, columnWidth, 22), Qt::AlignCenter);
    figureCaptions[i]->setStyleSheet(QStringLiteral("color: white; border: none;"));
  }
  percentLabel = MakeValue(figuresFrame, QRect(0, 34, columnWidth, 24));
  speedLabel = MakeValue(figuresFrame, QRect(columnWidth, 34, columnWidth, 24));
  remainingLabel = MakeValue(figuresFrame, QRect(2 * columnWidth, 34, columnWidth, 24));
  elapsedLabel = MakeValue(figuresFrame, QRect(3 * columnWidth, 34, columnWidth, 24));
  for (QLabel* value : {percentLabel, speedLabel, remainingLabel, elapsedLabel})
    value->setStyleSheet(value->styleSheet() + QStringLiteral(" border: none;"));

  fileCaption = MakeLabel(this, QRect(16, 216, 60, 18), Qt::AlignCenter);
  fileNumberLabel = MakeValue(this, QRect(16, 234, 60, 20));
  ofCaption = MakeLabel(this, QRect(84, 216, 60, 18), Qt::AlignCenter);
  fileCountLabel = MakeValue(this, QRect(84, 234, 60, 20));

  cancelButton = new GraphicButton(this);
  PaintDialogButton(cancelButton, ButtonSymbol::Cancel);
  cancelButton->move(kPictureSize.width() - 16 - cancelButton->width(), 218);
  connect(cancelButton, &GraphicButton::clicked, this, &ConversionProgressDialog::onCancelClicked);

  // The bar in the dialog's colours.
  QPalette barPalette = progressBar->palette();
  barPalette.setColor(QPalette::Highlight, kBarColour);
  barPalette.setColor(QPalette::Base, kBarBackground);
  barPalette.setColor(QPalette::Window, kBarBackground);
  progressBar->setPalette(barPalette);
  progressBar->setStyleSheet(QStringLiteral(
      "QProgressBar { background: rgb(214,214,189); border: 1px solid #202040; }"
      "QProgressBar::chunk { background: rgb(116,132,38); }"));

  tooltips_ = new ToolTipGroup(this, 200, 200, 200);

  AdjustForLargeFonts(this);
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  resetFields();
  cancelRequested = false;
}

ConversionProgressDialog::~ConversionProgressDialog() = default;

void ConversionProgressDialog::resetFields() {
  figuresFrame->show();
  setWindowTitle(LoadText(0));
  applyTexts();
  for (QLabel* value : {percentLabel, speedLabel, remainingLabel,
                        elapsedLabel, fileNumberLabel, fileCountLabel})
    value->setText(kNoValue);
}

void ConversionProgressDialog::applyTexts() {
  titleLabel->setText(LoadText(14000));
  detailsLabel->setText(LoadText(14210));
  detailsLabel->setToolTip(LoadText(14005));
  for (int i = 0; i < 4; ++i) figureCaptions[i]->setText(LoadText(14203 + i));
  percentLabel->setToolTip(LoadText(14006));
  speedLabel->setToolTip(LoadText(14002));
  remainingLabel->setToolTip(LoadText(14001));
  elapsedLabel->setToolTip(LoadText(14003));
  fileCaption->setText(LoadText(14208));
  fileNumberLabel->setToolTip(LoadText(14010));
  ofCaption->setText(LoadText(14209));
  fileCountLabel->setToolTip(LoadText(14011));
  cancelButton->setText(QString());
  tooltips_->removeAll();
  tooltips_->addTool(cancelButton, LoadText(14004));
}

void ConversionProgressDialog::SetPercent(int percent) {
  if (cancelRequested) return;
  percent = std::clamp(percent, 1, 100);
  progressBar->setValue(percent);
  progressBar->setToolTip(LoadText(14012) + QString::number(percent) + LoadText(14013));
}

void ConversionProgressDialog::onCancelClicked() {
  cancelRequested = true;
  QApplication::processEvents();
}

void ConversionProgressDialog::Open() { show(); }
void ConversionProgressDialog::Close() {
  tooltips_->removeAll();
  hide();
}
void ConversionProgressDialog::SetDetails(const QString& text) { detailsLabel->setText(text); }
void ConversionProgressDialog::SetFileNumber(int number) { fileNumberLabel->setText(QString::number(number)); }
void ConversionProgressDialog::SetFileCount(int count) { fileCountLabel->setText(QString::number(count)); }
void ConversionProgressDialog::SetElapsed(const QString& text) { elapsedLabel->setText(text); }
void ConversionProgressDialog::SetRemaining(const QString& text) { remainingLabel->setText(text); }
void ConversionProgressDialog::SetSpeed(const QString& text) { speedLabel->setText(text); }
QString ConversionProgressDialog::PercentText() const { return percentLabel->text(); }
void ConversionProgressDialog::SetPercentText(const QString& text) { percentLabel->setText(text); }
void ConversionProgressDialog::TakeFocus() {
  activateWindow();
  setFocus();
}

void ConversionProgressDialog::keyPressEvent(QKeyEvent* event) {
  // No key has a command here; Esc in particular does not cancel.
  event->accept();
}

void ConversionProgressDialog::reject() {}

void ConversionProgressDialog::mousePressEvent(QMouseEvent* event) { dragger_.Press(event); }

void ConversionProgressDialog::mouseMoveEvent(QMouseEvent* event) { dragger_.Move(event); }

}  // namespace velmora

/*
 * Builds a frameless progress window from fixed-position labels, a bar and a cancel button, and
 * offers setters that fill them. The constructor lays out and names the widgets, then resetFields
 * puts in the texts and the "--" placeholders. Cancel only sets cancelRequested_, after which
 * SetPercent ignores updates. Esc and reject do nothing, so the window cannot be dismissed from
 * the keyboard.
 */
#include "gui/convert/conversion_progress_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWindow>

#include "gui/shell/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/theme.h"
#include "core/shell/texts.h"

namespace velmora {

namespace {

const QColor kBarColour(116, 132, 38);
const QColor kBarBackground(214, 214, 189);
// Size of the background picture and, with the border, of the window: 440 + 6 by 262 + 6 gives
// 446×268.
const QSize kPictureSize(440, 262);
constexpr int kBorderPixels = 6;  // 90 twips at 15 twips per pixel
const QString kNoValue = QStringLiteral("--");

// Each label gets the dialog's label style and the given geometry, aligned left and centred
// vertically unless told otherwise.
QLabel* MakeLabel(QWidget* parent, const QRect& where, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(parent);
  label->setGeometry(where);
  label->setAlignment(align);
  label->setStyleSheet(QLatin1String(theme::kDialogLabelStyle));
  return label;
}

// Replaces MakeLabel's style sheet with bold light text for the figures.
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
    // winId creates the native window, so windowHandle returns a window whose transient parent can
    // be set.
    winId();
    if (QWindow* ownerWindow = owner->window()->windowHandle())
      windowHandle()->setTransientParent(ownerWindow);
  }
  setObjectName(QStringLiteral("ConversionProgressDialog"));
  setModal(false);
  setAutoFillBackground(true);
  QPalette windowPalette = palette();
  windowPalette.setColor(QPalette::Window, theme::kDialogWindow);
  setPalette(windowPalette);

  background_ = new QLabel(this);
  background_->setGeometry(QRect(QPoint(0, 0), kPictureSize));
  background_->setPixmap(DialogBackground(kPictureSize, theme::kDialogWindow));

  titleLabel_ = MakeLabel(this, QRect(16, 8, 300, 24));
  QFont titleFont = titleLabel_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  titleFont.setBold(true);
  titleLabel_->setFont(titleFont);

  detailsLabel_ = MakeLabel(this, QRect(16, 38, 408, 68), Qt::AlignCenter);
  detailsLabel_->setFrameShape(QFrame::Box);
  detailsLabel_->setWordWrap(true);
  detailsLabel_->setStyleSheet(
      QStringLiteral("color: white; border: 1px solid #9a9cc8; background: rgba(0,0,0,40);"));

  progressBar_ = new QProgressBar(this);
  progressBar_->setGeometry(16, 114, 408, 20);
  progressBar_->setRange(0, 100);
  progressBar_->setTextVisible(false);

  figuresFrame_ = new QFrame(this);
  figuresFrame_->setGeometry(16, 142, 408, 66);
  figuresFrame_->setFrameShape(QFrame::Box);
  figuresFrame_->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #9a9cc8; }"));
  // Four columns of 102 pixels fill the 408-pixel frame.
  const int columnWidth = 102;
  for (int i = 0; i < 4; ++i) {
    figureCaptions_[i] = MakeLabel(figuresFrame_, QRect(i * columnWidth, 6, columnWidth, 22), Qt::AlignCenter);
    // QLabel is a QFrame, so the frame's QFrame border rule would also draw around each label
    // inside it; border: none keeps them plain.
    figureCaptions_[i]->setStyleSheet(QStringLiteral("color: white; border: none;"));
  }
  percentLabel_ = MakeValue(figuresFrame_, QRect(0, 34, columnWidth, 24));
  speedLabel_ = MakeValue(figuresFrame_, QRect(columnWidth, 34, columnWidth, 24));
  remainingLabel_ = MakeValue(figuresFrame_, QRect(2 * columnWidth, 34, columnWidth, 24));
  elapsedLabel_ = MakeValue(figuresFrame_, QRect(3 * columnWidth, 34, columnWidth, 24));
  // Same reason as for the captions: the values sit inside the bordered frame.
  for (QLabel* value : {percentLabel_, speedLabel_, remainingLabel_, elapsedLabel_})
    value->setStyleSheet(value->styleSheet() + QStringLiteral(" border: none;"));

  fileCaption_ = MakeLabel(this, QRect(16, 216, 60, 18), Qt::AlignCenter);
  fileNumberLabel_ = MakeValue(this, QRect(16, 234, 60, 20));
  ofCaption_ = MakeLabel(this, QRect(84, 216, 60, 18), Qt::AlignCenter);
  fileCountLabel_ = MakeValue(this, QRect(84, 234, 60, 20));

  cancelButton_ = new GraphicButton(this);
  PaintDialogButton(cancelButton_, ButtonSymbol::Cancel);
  // Right-aligned with a 16-pixel margin, using the width the button has after PaintDialogButton.
  cancelButton_->move(kPictureSize.width() - 16 - cancelButton_->width(), 218);
  connect(cancelButton_, &GraphicButton::clicked, this, &ConversionProgressDialog::onCancelClicked);

  // The bar in the dialog's colours.
  QPalette barPalette = progressBar_->palette();
  barPalette.setColor(QPalette::Highlight, kBarColour);
  barPalette.setColor(QPalette::Base, kBarBackground);
  barPalette.setColor(QPalette::Window, kBarBackground);
  progressBar_->setPalette(barPalette);
  progressBar_->setStyleSheet(QStringLiteral(
      "QProgressBar { background: rgb(214,214,189); border: 1px solid #202040; }"
      "QProgressBar::chunk { background: rgb(116,132,38); }"));

  // Object names: the tests find the widgets by them.
  const std::pair<QWidget*, const char*> named[] = {
      {titleLabel_, "titleLabel"},
      {detailsLabel_, "detailsLabel"},
      {progressBar_, "progressBar"},
      {figuresFrame_, "figuresFrame"},
      {percentLabel_, "percentLabel"},
      {speedLabel_, "speedLabel"},
      {remainingLabel_, "remainingLabel"},
      {elapsedLabel_, "elapsedLabel"},
      {fileCaption_, "fileCaption"},
      {fileNumberLabel_, "fileNumberLabel"},
      {ofCaption_, "ofCaption"},
      {fileCountLabel_, "fileCountLabel"},
      {cancelButton_, "cancelButton"},
      {figureCaptions_[0], "percentCaption"},
      {figureCaptions_[1], "speedCaption"},
      {figureCaptions_[2], "remainingCaption"},
      {figureCaptions_[3], "elapsedCaption"},
  };
  for (const auto& [widget, name] : named) widget->setObjectName(QLatin1String(name));
  // Initial and reshow delays of 200 ms, and tips at most 200 pixels wide.
  tooltips_ = new ToolTipGroup(this, 200, 200, 200);

  AdjustForLargeFonts(this);
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  resetFields();
  // A new dialog starts with no cancel request, so SetPercent updates the bar.
  cancelRequested_ = false;
}

ConversionProgressDialog::~ConversionProgressDialog() = default;

void ConversionProgressDialog::resetFields() {
  figuresFrame_->show();
  setWindowTitle(LoadText(0));
  applyTexts();
  // Each figure shows "--" until a setter replaces it.
  for (QLabel* value : {percentLabel_, speedLabel_, remainingLabel_,
                        elapsedLabel_, fileNumberLabel_, fileCountLabel_})
    value->setText(kNoValue);
}

void ConversionProgressDialog::applyTexts() {
  titleLabel_->setText(LoadText(14000));
  detailsLabel_->setText(LoadText(14210));
  detailsLabel_->setToolTip(LoadText(14005));
  for (int i = 0; i < 4; ++i) figureCaptions_[i]->setText(LoadText(14203 + i));
  percentLabel_->setToolTip(LoadText(14006));
  speedLabel_->setToolTip(LoadText(14002));
  remainingLabel_->setToolTip(LoadText(14001));
  elapsedLabel_->setToolTip(LoadText(14003));
  fileCaption_->setText(LoadText(14208));
  fileNumberLabel_->setToolTip(LoadText(14010));
  ofCaption_->setText(LoadText(14209));
  fileCountLabel_->setToolTip(LoadText(14011));
  // The cancel button carries no text; its help comes from the tooltip group.
  cancelButton_->setText(QString());
  // addTool refuses a widget already registered, so the group is emptied first and each call can
  // set the cancel button's text again.
  tooltips_->removeAll();
  tooltips_->addTool(cancelButton_, LoadText(14004));
}

void ConversionProgressDialog::SetPercent(int percent) {
  // After cancel, the bar and its tooltip stay at their last value.
  if (cancelRequested_) return;
  // Example: 0 shows as 1 and 150 as 100.
  percent = std::clamp(percent, 1, 100);
  progressBar_->setValue(percent);
  progressBar_->setToolTip(LoadText(14012) + QString::number(percent) + LoadText(14013));
}

void ConversionProgressDialog::onCancelClicked() {
  cancelRequested_ = true;
  QApplication::processEvents();
}

void ConversionProgressDialog::Open() { show(); }
void ConversionProgressDialog::Close() {
  // The tooltips are unregistered before hiding and come back when applyTexts runs again, as it
  // does in resetFields.
  tooltips_->removeAll();
  hide();
}
void ConversionProgressDialog::SetDetails(const QString& text) { detailsLabel_->setText(text); }
void ConversionProgressDialog::SetFileNumber(int number) { fileNumberLabel_->setText(QString::number(number)); }
void ConversionProgressDialog::SetFileCount(int count) { fileCountLabel_->setText(QString::number(count)); }
void ConversionProgressDialog::SetElapsed(const QString& text) { elapsedLabel_->setText(text); }
void ConversionProgressDialog::SetRemaining(const QString& text) { remainingLabel_->setText(text); }
void ConversionProgressDialog::SetSpeed(const QString& text) { speedLabel_->setText(text); }
QString ConversionProgressDialog::PercentText() const { return percentLabel_->text(); }
void ConversionProgressDialog::SetPercentText(const QString& text) { percentLabel_->setText(text); }
void ConversionProgressDialog::TakeFocus() {
  activateWindow();
  setFocus();
}

void ConversionProgressDialog::keyPressEvent(QKeyEvent* event) {
  // No key has a command here; Esc in particular does not cancel.
  event->accept();
}

// Empty, so close requests routed through reject, such as Esc, leave the dialog open and set no
// cancel request.
void ConversionProgressDialog::reject() {}

// The frameless window has no title bar; presses and moves on its free areas go to dragger_.
void ConversionProgressDialog::mousePressEvent(QMouseEvent* event) { dragger_.press(event); }

void ConversionProgressDialog::mouseMoveEvent(QMouseEvent* event) { dragger_.move(event); }

}  // namespace velmora

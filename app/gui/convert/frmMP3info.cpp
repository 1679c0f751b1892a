/*
 * Builds and runs the encoder quality dialog, which shows one Mp3QualitySettings record as five
 * lists, two option buttons and five check boxes placed at fixed pixel positions. The constructor
 * first fills the lists through settexte and then loads the stored record through SetFromSettings.
 * A click on CBR or VBR reruns ApplyEnablingRule. OK writes CurrentChoice into Settings() and
 * saves it, while Cancel, Esc and reject reload the stored record. Both paths end in Leave, which
 * hides the dialog and hands focus back to the owner.
 */
#include "gui/convert/frmMP3info.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include "gui/frame/window_layout.h"
#include "gui/controls/ctooltip.h"
#include "gui/controls/graphic_button.h"
#include "gui/convert/dialog_art.h"
#include "core/convert/quality_handover.h"
#include "core/frame/texts.h"
#include "gui/frame/window_texts.h"

namespace velmora {

namespace {

const QColor kWindowColour(53, 55, 99);
const QSize kPictureSize(420, 300);
constexpr int kBorderPixels = 6;  // 90 twips at 15 twips per pixel
constexpr int kTextTitle = 12200;
constexpr int kTextFirstLabel = 12201;
constexpr int kTextFirstQuality = 12213;
constexpr int kTextFirstBitRate = 12218;
const QStringList kStereoModes = {QStringLiteral("Stereo"), QStringLiteral("Join stereo"),
                                  QStringLiteral("Dual channel"), QStringLiteral("Mono")};

// Keeps a stored list index only if it is within the list. For example, index 9 with count 9 gives
// the fallback, and so does -1.
int IndexOrDefault(int index, int count, int fallback) {
  return index >= 0 && index < count ? index : fallback;
}

const char* kWhiteText = "color: white; background: transparent;";
// Option and check boxes on the dark background: light text, visible indicators, greyed
// text when disabled.
const char* kOptionStyle =
    "QCheckBox, QRadioButton { color: white; background: transparent; }"
    "QCheckBox:disabled, QRadioButton:disabled { color: #8a8cb0; }"
    "QCheckBox::indicator, QRadioButton::indicator { width: 12px; height: 12px;"
    " border: 1px solid #c8cae8; background: #23254a; }"
    "QRadioButton::indicator { border-radius: 7px; }"
    "QCheckBox::indicator:checked, QRadioButton::indicator:checked {"
    " background: rgb(116,132,38); border: 1px solid #e8f0c0; }"
    "QCheckBox::indicator:disabled { border: 1px solid #6a6c90; }";

}  // namespace

frmMP3info::frmMP3info(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmMP3info"));
  setModal(true);
  auto* background = new QLabel(this);
  background->setGeometry(QRect(QPoint(0, 0), kPictureSize));
  background->setPixmap(DialogBackground(kPictureSize, kWindowColour));

  // The pointers to the members let one loop create and place all five lists. Their order must
  // match lblCaption and the caption texts kTextFirstLabel + i.
  QComboBox** lists[5] = {&cmbStereoMode, &cmbMinBitRate, &cmbMaxBitrate, &cmbQuality,
                          &cmbVBRQuality};
  for (int i = 0; i < 5; ++i) {
    lblCaption[i] = new QLabel(this);
    // The rows are 30 px apart, starting at y 24, so the fifth row is at y 144, above the option
    // buttons at y 180.
    lblCaption[i]->setGeometry(24, 24 + 30 * i, 150, 24);
    lblCaption[i]->setStyleSheet(QString::fromLatin1(kWhiteText));
    *lists[i] = new QComboBox(this);
    (*lists[i])->setGeometry(200, 24 + 30 * i, 180, 24);
  }
  optCBR = new QRadioButton(this);
  optCBR->setGeometry(24, 180, 100, 22);
  optVBR = new QRadioButton(this);
  optVBR->setGeometry(130, 180, 100, 22);
  chkWriteVBR = new QCheckBox(this);
  chkWriteVBR->setGeometry(240, 180, 170, 22);
  chkCopyright = new QCheckBox(this);
  chkCopyright->setGeometry(24, 208, 120, 22);
  chkPrivate = new QCheckBox(this);
  chkPrivate->setGeometry(150, 208, 120, 22);
  chkOriginal = new QCheckBox(this);
  chkOriginal->setGeometry(24, 232, 120, 22);
  chkCRC = new QCheckBox(this);
  chkCRC->setGeometry(150, 232, 120, 22);
  for (QWidget* w : std::initializer_list<QWidget*>{optCBR, optVBR, chkWriteVBR, chkCopyright,
                                                    chkPrivate, chkOriginal, chkCRC})
    w->setStyleSheet(QString::fromLatin1(kOptionStyle));

  btnHelp = new GraphicButton(this);
  btnOK = new GraphicButton(this);
  btnAbbrechen = new GraphicButton(this);
  PaintDialogButton(btnHelp, ButtonSymbol::Help);
  PaintDialogButton(btnOK, ButtonSymbol::Ok);
  PaintDialogButton(btnAbbrechen, ButtonSymbol::Cancel);
  btnHelp->move(24, 256);
  // Cancel sits one button width plus 12 px left of OK. With an 80 px button, OK is at x 316 and
  // Cancel at x 224.
  btnAbbrechen->move(kPictureSize.width() - 24 - 2 * btnOK->width() - 12, 256);
  btnOK->move(kPictureSize.width() - 24 - btnOK->width(), 256);
  connect(btnOK, &GraphicButton::Click, this, &frmMP3info::OnOK);
  connect(btnAbbrechen, &GraphicButton::Click, this, &frmMP3info::OnCancel);
  connect(btnHelp, &GraphicButton::Click, this, &frmMP3info::OnHelp);
  // These are connected to clicked rather than toggled, so only a user's click reruns the rule.
  // SetFromSettings calls it itself after its setChecked calls.
  connect(optCBR, &QRadioButton::clicked, this, &frmMP3info::ApplyEnablingRule);
  connect(optVBR, &QRadioButton::clicked, this, &frmMP3info::ApplyEnablingRule);

  tooltips_ = new cTooltip(this);
  tooltips_->Create(this);
  tooltips_->DelayTime(cTooltip::kInitial, 200);
  tooltips_->DelayTime(cTooltip::kReshow, 200);
  tooltips_->MaxTipWidth(200);

  AdjustForLargeFonts(this);
  // With integer division the first list lands at x 258, y 54 with width 116, and each following
  // list is 25 px lower.
  if (TwipsPerPixel() == 12) {
    // On 120-dpi screens the lists take their own places (twips: left 3100, width 1400).
    for (int i = 0; i < 5; ++i)
      (*lists[i])->setGeometry(3100 / 12, (650 + 300 * i) / 12, 1400 / 12, (*lists[i])->height());
  }
  // The fixed size is the picture plus the border, 426 by 306 px.
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  // Texts come before the settings because the lists must already hold their entries. On an empty
  // list setCurrentIndex would leave no selection.
  settexte();
  SetFromSettings(Settings().quality);
}

void frmMP3info::settexte() {
  BlankControlTexts(this);
  setWindowTitle(LoadText(kTextTitle));
  for (int i = 0; i < 5; ++i) lblCaption[i]->setText(LoadText(kTextFirstLabel + i));
  optCBR->setText(LoadText(12206));
  optVBR->setText(LoadText(12207));
  chkWriteVBR->setText(LoadText(12208));
  chkCopyright->setText(LoadText(12209));
  chkPrivate->setText(LoadText(12210));
  chkOriginal->setText(LoadText(12211));
  chkCRC->setText(LoadText(12212));

  // Every list is cleared before it is filled, so calling settexte again does not double its
  // entries.
  cmbStereoMode->clear();
  cmbStereoMode->addItems(kStereoModes);
  // Both bit rate lists get one entry per kBitRateTable row, so a list index is a row index.
  // CurrentChoice stores exactly that index.
  for (QComboBox* list : {cmbMinBitRate, cmbMaxBitrate}) {
    list->clear();
    for (int i = 0; i < static_cast<int>(kBitRateTable.size()); ++i)
      list->addItem(LoadText(kTextFirstBitRate + i));
  }
  for (QComboBox* list : {cmbQuality, cmbVBRQuality}) {
    list->clear();
    for (int i = 0; i < kQualityListEntries; ++i) list->addItem(LoadText(kTextFirstQuality + i));
  }

  cmbStereoMode->setToolTip(LoadText(12403));
  cmbMinBitRate->setToolTip(LoadText(12404));
  cmbMaxBitrate->setToolTip(LoadText(12405));
  cmbQuality->setToolTip(LoadText(12406));
  cmbVBRQuality->setToolTip(LoadText(12407));
  chkCopyright->setToolTip(LoadText(12408));
  chkPrivate->setToolTip(LoadText(12409));
  chkOriginal->setToolTip(LoadText(12410));
  chkCRC->setToolTip(LoadText(12411));
  optCBR->setToolTip(LoadText(12412));
  optVBR->setToolTip(LoadText(12413));
  chkWriteVBR->setToolTip(LoadText(12414));
  // The image buttons carry no text and no Qt tooltip. Their tips go through cTooltip, which is
  // emptied with RemoveAll first so that a repeated call starts over.
  for (GraphicButton* button : {btnHelp, btnOK, btnAbbrechen}) {
    button->setText(QString());
    button->setToolTip(QString());
  }
  tooltips_->RemoveAll();
  tooltips_->AddTool(btnHelp, LoadText(12400));
  tooltips_->AddTool(btnOK, LoadText(12401));
  tooltips_->AddTool(btnAbbrechen, LoadText(12402));
}

// Stored indexes out of range fall back: the stereo mode and the qualities to 0, the bit rates to
// 8. For example, a minBitRate of -1 selects entry 8.
void frmMP3info::SetFromSettings(const Mp3QualitySettings& q) {
  const int rates = static_cast<int>(kBitRateTable.size());
  cmbStereoMode->setCurrentIndex(IndexOrDefault(q.stereoMode, 4, 0));
  cmbMinBitRate->setCurrentIndex(IndexOrDefault(q.minBitRate, rates, 8));
  cmbMaxBitrate->setCurrentIndex(IndexOrDefault(q.maxBitRate, rates, 8));
  cmbQuality->setCurrentIndex(IndexOrDefault(q.quality, kQualityListEntries, 0));
  cmbVBRQuality->setCurrentIndex(IndexOrDefault(q.vbrQuality, kQualityListEntries, 0));
  // The later assignment wins, so a record with both set shows VBR.
  optCBR->setChecked(q.cbr);
  optVBR->setChecked(q.vbr);
  if (!q.cbr && !q.vbr) optCBR->setChecked(false);
  chkWriteVBR->setChecked(q.vbrWriteHeader);
  chkCopyright->setChecked(q.copyright);
  chkPrivate->setChecked(q.privateFlag);
  chkOriginal->setChecked(q.original);
  chkCRC->setChecked(q.writeCrc);
  // setChecked does not emit clicked, so the rule must be applied here by hand.
  ApplyEnablingRule();
}

Mp3QualitySettings frmMP3info::CurrentChoice() const {
  Mp3QualitySettings q;
  q.stereoMode = static_cast<int16_t>(cmbStereoMode->currentIndex());
  q.minBitRate = static_cast<int16_t>(cmbMinBitRate->currentIndex());
  q.maxBitRate = static_cast<int16_t>(cmbMaxBitrate->currentIndex());
  q.quality = static_cast<int16_t>(cmbQuality->currentIndex());
  q.vbrQuality = static_cast<int16_t>(cmbVBRQuality->currentIndex());
  q.cbr = optCBR->isChecked();
  q.vbr = optVBR->isChecked();
  q.vbrWriteHeader = chkWriteVBR->isChecked();
  q.copyright = chkCopyright->isChecked();
  q.privateFlag = chkPrivate->isChecked();
  q.original = chkOriginal->isChecked();
  q.writeCrc = chkCRC->isChecked();
  return q;
}

// With CBR checked, the minimum bit rate, the VBR header box and the VBR quality are disabled and
// the CBR quality is enabled. Otherwise it is the reverse. The maximum bit rate is enabled in both
// cases.
void frmMP3info::ApplyEnablingRule() {
  const bool cbr = optCBR->isChecked();
  cmbMaxBitrate->setEnabled(true);
  cmbMinBitRate->setEnabled(!cbr);
  chkWriteVBR->setEnabled(!cbr);
  cmbVBRQuality->setEnabled(!cbr);
  cmbQuality->setEnabled(cbr);
}

// The record is stored and saved before the dialog is hidden.
void frmMP3info::OnOK() {
  Settings().quality = CurrentChoice();
  SaveSettings();
  Leave();
}

void frmMP3info::OnCancel() {
  // Reloading the stored record drops unsaved edits, so the next time the dialog is shown it
  // displays the saved values.
  SetFromSettings(Settings().quality);
  Leave();
}

void frmMP3info::OnHelp() { emit HelpRequested(); }

// The dialog is hidden, not closed, so the object and its controls stay for the next showing. OK
// and Cancel both end here with the result Accepted.
void frmMP3info::Leave() {
  hide();
  setResult(QDialog::Accepted);
  if (QWidget* owner = parentWidget()) {
    owner->setEnabled(true);
    owner->activateWindow();
    owner->setFocus();
  }
}

// Leaving through QDialog's reject path, for example by closing the window, acts like Cancel.
void frmMP3info::reject() { OnCancel(); }

// The keys act whichever control has focus. F1 asks for help, Esc cancels, and Return or Enter
// confirm. Every other key goes to QDialog.
void frmMP3info::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F1:
      OnHelp();
      break;
    case Qt::Key_Escape:
      OnCancel();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnOK();
      break;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace velmora

#include "gui/convert/quality_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include "gui/frame/help.h"
#include "gui/frame/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/convert/dialog_art.h"
#include "core/convert/quality_handover.h"
#include "core/frame/texts.h"
#include "gui/frame/window_texts.h"
#include "gui/frame/dialog_buttons.h"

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

QualityDialog::QualityDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("QualityDialog"));
  setModal(true);
  auto* background = new QLabel(this);
  // The picture covers the border too, so no strip of the window's own colour shows.
  const QSize windowSize = kPictureSize + QSize(kBorderPixels, kBorderPixels);
  background->setGeometry(QRect(QPoint(0, 0), windowSize));
  background->setPixmap(DialogBackground(windowSize, kWindowColour));

  QComboBox** lists[5] = {&stereoModeList, &minBitRateList, &maxBitRateList, &qualityList,
                          &vbrQualityList};
  for (int i = 0; i < 5; ++i) {
    captions[i] = new QLabel(this);
    captions[i]->setGeometry(24, 24 + 30 * i, 150, 24);
    captions[i]->setStyleSheet(QString::fromLatin1(kWhiteText));
    *lists[i] = new QComboBox(this);
    (*lists[i])->setGeometry(200, 24 + 30 * i, 180, 24);
  }
  cbrOption = new QRadioButton(this);
  cbrOption->setGeometry(24, 180, 100, 22);
  vbrOption = new QRadioButton(this);
  vbrOption->setGeometry(130, 180, 100, 22);
  vbrHeaderCheck = new QCheckBox(this);
  vbrHeaderCheck->setGeometry(240, 180, 170, 22);
  copyrightCheck = new QCheckBox(this);
  copyrightCheck->setGeometry(24, 208, 120, 22);
  privateCheck = new QCheckBox(this);
  privateCheck->setGeometry(150, 208, 120, 22);
  originalCheck = new QCheckBox(this);
  originalCheck->setGeometry(24, 232, 120, 22);
  crcCheck = new QCheckBox(this);
  crcCheck->setGeometry(150, 232, 120, 22);
  for (QWidget* w : std::initializer_list<QWidget*>{cbrOption, vbrOption, vbrHeaderCheck, copyrightCheck,
                                                    privateCheck, originalCheck, crcCheck})
    w->setStyleSheet(QString::fromLatin1(kOptionStyle));

  helpButton = new GraphicButton(this);
  okButton = new GraphicButton(this);
  cancelButton = new GraphicButton(this);
  PaintDialogButton(helpButton, ButtonSymbol::Help);
  PaintDialogButton(okButton, ButtonSymbol::Ok);
  PaintDialogButton(cancelButton, ButtonSymbol::Cancel);
  helpButton->move(24, 256);
  cancelButton->move(kPictureSize.width() - 24 - 2 * okButton->width() - 12, 256);
  okButton->move(kPictureSize.width() - 24 - okButton->width(), 256);
  connect(okButton, &GraphicButton::clicked, this, &QualityDialog::onOk);
  connect(cancelButton, &GraphicButton::clicked, this, &QualityDialog::onCancel);
  connect(helpButton, &GraphicButton::clicked, this, &QualityDialog::onHelp);
  connect(cbrOption, &QRadioButton::clicked, this, &QualityDialog::applyEnablingRule);
  connect(vbrOption, &QRadioButton::clicked, this, &QualityDialog::applyEnablingRule);

  tooltips_ = new ToolTipGroup(this, 200, 200, 200);

  AdjustForLargeFonts(this);
  if (TwipsPerPixel() == 12) {
    // On 120-dpi screens the lists take their own places (twips: left 3100, width 1400).
    for (int i = 0; i < 5; ++i)
      (*lists[i])->setGeometry(3100 / 12, (650 + 300 * i) / 12, 1400 / 12, (*lists[i])->height());
  }
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  applyTexts();
  setFromSettings(Settings().quality);
}

void QualityDialog::applyTexts() {
  BlankControlTexts(this);
  setWindowTitle(LoadText(kTextTitle));
  for (int i = 0; i < 5; ++i) captions[i]->setText(LoadText(kTextFirstLabel + i));
  cbrOption->setText(LoadText(12206));
  vbrOption->setText(LoadText(12207));
  vbrHeaderCheck->setText(LoadText(12208));
  copyrightCheck->setText(LoadText(12209));
  privateCheck->setText(LoadText(12210));
  originalCheck->setText(LoadText(12211));
  crcCheck->setText(LoadText(12212));

  stereoModeList->clear();
  stereoModeList->addItems(kStereoModes);
  for (QComboBox* list : {minBitRateList, maxBitRateList}) {
    list->clear();
    for (int i = 0; i < static_cast<int>(kBitRateTable.size()); ++i)
      list->addItem(LoadText(kTextFirstBitRate + i));
  }
  for (QComboBox* list : {qualityList, vbrQualityList}) {
    list->clear();
    for (int i = 0; i < kQualityListEntries; ++i) list->addItem(LoadText(kTextFirstQuality + i));
  }

  stereoModeList->setToolTip(LoadText(12403));
  minBitRateList->setToolTip(LoadText(12404));
  maxBitRateList->setToolTip(LoadText(12405));
  qualityList->setToolTip(LoadText(12406));
  vbrQualityList->setToolTip(LoadText(12407));
  copyrightCheck->setToolTip(LoadText(12408));
  privateCheck->setToolTip(LoadText(12409));
  originalCheck->setToolTip(LoadText(12410));
  crcCheck->setToolTip(LoadText(12411));
  cbrOption->setToolTip(LoadText(12412));
  vbrOption->setToolTip(LoadText(12413));
  vbrHeaderCheck->setToolTip(LoadText(12414));
  SetButtonTips(*tooltips_, helpButton, okButton, cancelButton,
                {LoadText(12400), LoadText(12401), LoadText(12402)});
}

void QualityDialog::setFromSettings(const Mp3QualitySettings& q) {
  const int rates = static_cast<int>(kBitRateTable.size());
  stereoModeList->setCurrentIndex(IndexOrDefault(q.stereoMode, 4, 0));
  minBitRateList->setCurrentIndex(IndexOrDefault(q.minBitRate, rates, 8));
  maxBitRateList->setCurrentIndex(IndexOrDefault(q.maxBitRate, rates, 8));
  qualityList->setCurrentIndex(IndexOrDefault(q.quality, kQualityListEntries, 0));
  vbrQualityList->setCurrentIndex(IndexOrDefault(q.vbrQuality, kQualityListEntries, 0));
  // The later assignment wins, so a record with both set shows VBR.
  cbrOption->setChecked(q.cbr);
  vbrOption->setChecked(q.vbr);
  if (!q.cbr && !q.vbr) cbrOption->setChecked(false);
  vbrHeaderCheck->setChecked(q.vbrWriteHeader);
  copyrightCheck->setChecked(q.copyright);
  privateCheck->setChecked(q.privateFlag);
  originalCheck->setChecked(q.original);
  crcCheck->setChecked(q.writeCrc);
  applyEnablingRule();
}

Mp3QualitySettings QualityDialog::currentChoice() const {
  Mp3QualitySettings q;
  q.stereoMode = static_cast<int16_t>(stereoModeList->currentIndex());
  q.minBitRate = static_cast<int16_t>(minBitRateList->currentIndex());
  q.maxBitRate = static_cast<int16_t>(maxBitRateList->currentIndex());
  q.quality = static_cast<int16_t>(qualityList->currentIndex());
  q.vbrQuality = static_cast<int16_t>(vbrQualityList->currentIndex());
  q.cbr = cbrOption->isChecked();
  q.vbr = vbrOption->isChecked();
  q.vbrWriteHeader = vbrHeaderCheck->isChecked();
  q.copyright = copyrightCheck->isChecked();
  q.privateFlag = privateCheck->isChecked();
  q.original = originalCheck->isChecked();
  q.writeCrc = crcCheck->isChecked();
  return q;
}

void QualityDialog::applyEnablingRule() {
  const bool cbr = cbrOption->isChecked();
  maxBitRateList->setEnabled(true);
  minBitRateList->setEnabled(!cbr);
  vbrHeaderCheck->setEnabled(!cbr);
  vbrQualityList->setEnabled(!cbr);
  qualityList->setEnabled(cbr);
}

void QualityDialog::onOk() {
  Settings().quality = currentChoice();
  SaveSettings();
  leave();
}

void QualityDialog::onCancel() {
  setFromSettings(Settings().quality);
  leave();
}

void QualityDialog::onHelp() {
  emit helpRequested();
  ShowHelp();
}

void QualityDialog::leave() {
  hide();
  setResult(QDialog::Accepted);
  if (QWidget* owner = parentWidget()) {
    owner->setEnabled(true);
    owner->activateWindow();
    owner->setFocus();
  }
}

void QualityDialog::reject() { onCancel(); }

void QualityDialog::keyPressEvent(QKeyEvent* event) {
  if (!PressButtonForKey(*event, {[this] { onOk(); }, [this] { onCancel(); }, [this] { onHelp(); }}))
    QDialog::keyPressEvent(event);
}

}  // namespace velmora

/*
 * Builds a modal dialog that edits the MP3 quality record kept in Settings(): five captioned
 * drop-down lists, CBR and VBR radio buttons and header check boxes, placed at fixed pixel
 * positions over a background picture. The constructor fills the lists through applyTexts before
 * setFromSettings selects entries, because a list must hold items before an index can stick. OK
 * copies currentChoice into Settings().quality and saves it. Cancel and closing reload the
 * controls from Settings() instead. Both paths end in leave, which hides the dialog and hands
 * focus back to the owner.
 */
#include "gui/convert/quality_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include "gui/shell/help.h"
#include "gui/shell/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/theme.h"
#include "core/convert/quality_handover.h"
#include "core/shell/texts.h"
#include "gui/shell/window_texts.h"
#include "gui/shell/dialog_buttons.h"

namespace velmora {

namespace {

// Size of the background picture; the window is this plus kBorderPixels in each direction, 426 by
// 306.
const QSize kPictureSize(420, 300);
constexpr int kBorderPixels = 6;  // 90 twips at 15 twips per pixel
constexpr int kTextTitle = 12200;
// Text ids by offset: the five captions take 12201 to 12205, the quality lists read
// kQualityListEntries ids from 12213, and the bit-rate lists read one id per kBitRateTable entry
// from 12218.
constexpr int kTextFirstLabel = 12201;
constexpr int kTextFirstQuality = 12213;
constexpr int kTextFirstBitRate = 12218;
// These list texts are fixed and do not come from the text table; their count of 4 is the bound
// setFromSettings passes for the stereo mode.
const QStringList kStereoModes = {QStringLiteral("Stereo"), QStringLiteral("Join stereo"),
                                  QStringLiteral("Dual channel"), QStringLiteral("Mono")};

// Keeps a stored list index only when it names an existing entry: IndexOrDefault(2, 4, 0) gives 2,
// while -1 or 4 give the fallback 0.
int IndexOrDefault(int index, int count, int fallback) {
  return index >= 0 && index < count ? index : fallback;
}

}  // namespace

QualityDialog::QualityDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("QualityDialog"));
  setModal(true);
  auto* background = new QLabel(this);
  // The picture covers the border too, so no strip of the window's own colour shows.
  const QSize windowSize = kPictureSize + QSize(kBorderPixels, kBorderPixels);
  background->setGeometry(QRect(QPoint(0, 0), windowSize));
  background->setPixmap(DialogBackground(windowSize, theme::kDialogWindow));

  // Pointers to the members let the loop create each list in place; the order matches captions_,
  // one caption and list per row.
  QComboBox** lists[5] = {&stereoModeList_, &minBitRateList_, &maxBitRateList_, &qualityList_,
                          &vbrQualityList_};
  for (int i = 0; i < 5; ++i) {
    captions_[i] = new QLabel(this);
    // Rows are 30 pixels apart from y 24, giving 24, 54, 84, 114 and 144; captions start at x 24
    // and lists at x 200.
    captions_[i]->setGeometry(24, 24 + 30 * i, 150, 24);
    captions_[i]->setStyleSheet(QLatin1String(theme::kDialogLabelStyle));
    *lists[i] = new QComboBox(this);
    (*lists[i])->setGeometry(200, 24 + 30 * i, 180, 24);
  }
  cbrOption_ = new QRadioButton(this);
  cbrOption_->setGeometry(24, 180, 100, 22);
  vbrOption_ = new QRadioButton(this);
  vbrOption_->setGeometry(130, 180, 100, 22);
  vbrHeaderCheck_ = new QCheckBox(this);
  vbrHeaderCheck_->setGeometry(240, 180, 170, 22);
  copyrightCheck_ = new QCheckBox(this);
  copyrightCheck_->setGeometry(24, 208, 120, 22);
  privateCheck_ = new QCheckBox(this);
  privateCheck_->setGeometry(150, 208, 120, 22);
  originalCheck_ = new QCheckBox(this);
  originalCheck_->setGeometry(24, 232, 120, 22);
  crcCheck_ = new QCheckBox(this);
  crcCheck_->setGeometry(150, 232, 120, 22);
  for (QWidget* w : std::initializer_list<QWidget*>{cbrOption_, vbrOption_, vbrHeaderCheck_, copyrightCheck_,
                                                    privateCheck_, originalCheck_, crcCheck_})
    w->setStyleSheet(theme::OptionStyleSheet());

  helpButton_ = new GraphicButton(this);
  okButton_ = new GraphicButton(this);
  cancelButton_ = new GraphicButton(this);
  PaintDialogButton(helpButton_, ButtonSymbol::Help);
  PaintDialogButton(okButton_, ButtonSymbol::Ok);
  PaintDialogButton(cancelButton_, ButtonSymbol::Cancel);
  helpButton_->move(24, 256);
  // Right-aligns the buttons inside the picture with a 24-pixel margin and 12 pixels between them:
  // with 40-pixel-wide buttons, OK lands at x 356 and Cancel at 304.
  cancelButton_->move(kPictureSize.width() - 24 - 2 * okButton_->width() - 12, 256);
  okButton_->move(kPictureSize.width() - 24 - okButton_->width(), 256);
  connect(okButton_, &GraphicButton::clicked, this, &QualityDialog::onOk);
  connect(cancelButton_, &GraphicButton::clicked, this, &QualityDialog::onCancel);
  connect(helpButton_, &GraphicButton::clicked, this, &QualityDialog::onHelp);
  // Only the radio buttons' clicks re-run the enabling rule; setFromSettings calls it itself after
  // changing controls from code.
  connect(cbrOption_, &QRadioButton::clicked, this, &QualityDialog::applyEnablingRule);
  connect(vbrOption_, &QRadioButton::clicked, this, &QualityDialog::applyEnablingRule);

  // Object names: the tests find the widgets by them.
  const std::pair<QWidget*, const char*> named[] = {
      {stereoModeList_, "stereoModeList"},
      {minBitRateList_, "minBitRateList"},
      {maxBitRateList_, "maxBitRateList"},
      {qualityList_, "qualityList"},
      {vbrQualityList_, "vbrQualityList"},
      {cbrOption_, "cbrOption"},
      {vbrOption_, "vbrOption"},
      {vbrHeaderCheck_, "vbrHeaderCheck"},
      {copyrightCheck_, "copyrightCheck"},
      {privateCheck_, "privateCheck"},
      {originalCheck_, "originalCheck"},
      {crcCheck_, "crcCheck"},
      {okButton_, "okButton"},
      {cancelButton_, "cancelButton"},
      {helpButton_, "helpButton"},
      {captions_[0], "stereoModeCaption"},
      {captions_[1], "minBitRateCaption"},
      {captions_[2], "maxBitRateCaption"},
      {captions_[3], "qualityCaption"},
      {captions_[4], "vbrQualityCaption"},
  };
  for (const auto& [widget, name] : named) widget->setObjectName(QLatin1String(name));
  tooltips_ = new ToolTipGroup(this, 200, 200, 200);

  // At 120 dpi this shrinks fonts and geometry by 1.25; the block below then replaces the list
  // positions it produced.
  AdjustForLargeFonts(this);
  // At 12 twips per pixel the lists go to x 258 with width 116, and y runs 54, 79, 104, 129, 154;
  // each list keeps the height that AdjustForLargeFonts left it.
  if (TwipsPerPixel() == 12) {
    // On 120-dpi screens the lists take their own places (twips: left 3100, width 1400).
    for (int i = 0; i < 5; ++i)
      (*lists[i])->setGeometry(3100 / 12, (650 + 300 * i) / 12, 1400 / 12, (*lists[i])->height());
  }
  // The fixed size is set after the font adjustment, so the window stays 426 by 306 even if
  // AdjustForLargeFonts resized it; centring comes next because it reads the final frame size.
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  // Texts and list items must come before setFromSettings, because selecting an index in a
  // still-empty list would leave it at -1.
  applyTexts();
  setFromSettings(Settings().quality);
}

void QualityDialog::applyTexts() {
  // Every control text is blanked first, so any control not set below shows nothing.
  BlankControlTexts(this);
  setWindowTitle(LoadText(kTextTitle));
  for (int i = 0; i < 5; ++i) captions_[i]->setText(LoadText(kTextFirstLabel + i));
  cbrOption_->setText(LoadText(12206));
  vbrOption_->setText(LoadText(12207));
  vbrHeaderCheck_->setText(LoadText(12208));
  copyrightCheck_->setText(LoadText(12209));
  privateCheck_->setText(LoadText(12210));
  originalCheck_->setText(LoadText(12211));
  crcCheck_->setText(LoadText(12212));

  // Each list is cleared before it is filled, so a second call does not duplicate entries;
  // clearing also drops the selection, which setFromSettings restores.
  stereoModeList_->clear();
  stereoModeList_->addItems(kStereoModes);
  for (QComboBox* list : {minBitRateList_, maxBitRateList_}) {
    list->clear();
    for (int i = 0; i < static_cast<int>(kBitRateTable.size()); ++i)
      list->addItem(LoadText(kTextFirstBitRate + i));
  }
  for (QComboBox* list : {qualityList_, vbrQualityList_}) {
    list->clear();
    for (int i = 0; i < kQualityListEntries; ++i) list->addItem(LoadText(kTextFirstQuality + i));
  }

  stereoModeList_->setToolTip(LoadText(12403));
  minBitRateList_->setToolTip(LoadText(12404));
  maxBitRateList_->setToolTip(LoadText(12405));
  qualityList_->setToolTip(LoadText(12406));
  vbrQualityList_->setToolTip(LoadText(12407));
  copyrightCheck_->setToolTip(LoadText(12408));
  privateCheck_->setToolTip(LoadText(12409));
  originalCheck_->setToolTip(LoadText(12410));
  crcCheck_->setToolTip(LoadText(12411));
  cbrOption_->setToolTip(LoadText(12412));
  vbrOption_->setToolTip(LoadText(12413));
  vbrHeaderCheck_->setToolTip(LoadText(12414));
  SetButtonTips(*tooltips_, helpButton_, okButton_, cancelButton_,
                {LoadText(12400), LoadText(12401), LoadText(12402)});
}

void QualityDialog::setFromSettings(const Mp3QualitySettings& q) {
  const int rates = static_cast<int>(kBitRateTable.size());
  // Out-of-range stored values fall back: the stereo mode and both quality lists to the first
  // entry, and both bit rates to index 8. For example, a maxBitRate of -1 selects index 8.
  stereoModeList_->setCurrentIndex(IndexOrDefault(q.stereoMode, 4, 0));
  minBitRateList_->setCurrentIndex(IndexOrDefault(q.minBitRate, rates, 8));
  maxBitRateList_->setCurrentIndex(IndexOrDefault(q.maxBitRate, rates, 8));
  qualityList_->setCurrentIndex(IndexOrDefault(q.quality, kQualityListEntries, 0));
  vbrQualityList_->setCurrentIndex(IndexOrDefault(q.vbrQuality, kQualityListEntries, 0));
  // The later assignment wins, so a record with both set shows VBR.
  cbrOption_->setChecked(q.cbr);
  vbrOption_->setChecked(q.vbr);
  if (!q.cbr && !q.vbr) cbrOption_->setChecked(false);
  vbrHeaderCheck_->setChecked(q.vbrWriteHeader);
  copyrightCheck_->setChecked(q.copyright);
  privateCheck_->setChecked(q.privateFlag);
  originalCheck_->setChecked(q.original);
  crcCheck_->setChecked(q.writeCrc);
  // setChecked does not emit clicked, so the rule is applied here by hand.
  applyEnablingRule();
}

Mp3QualitySettings QualityDialog::currentChoice() const {
  Mp3QualitySettings q;
  // List indexes are narrowed to int16_t for the record; a list with no selection yields -1.
  q.stereoMode = static_cast<int16_t>(stereoModeList_->currentIndex());
  q.minBitRate = static_cast<int16_t>(minBitRateList_->currentIndex());
  q.maxBitRate = static_cast<int16_t>(maxBitRateList_->currentIndex());
  q.quality = static_cast<int16_t>(qualityList_->currentIndex());
  q.vbrQuality = static_cast<int16_t>(vbrQualityList_->currentIndex());
  q.cbr = cbrOption_->isChecked();
  q.vbr = vbrOption_->isChecked();
  q.vbrWriteHeader = vbrHeaderCheck_->isChecked();
  q.copyright = copyrightCheck_->isChecked();
  q.privateFlag = privateCheck_->isChecked();
  q.original = originalCheck_->isChecked();
  q.writeCrc = crcCheck_->isChecked();
  return q;
}

// With CBR checked, the CBR quality list is usable and the minimum bit rate, VBR header check and
// VBR quality list are not. Otherwise the reverse holds. The maximum bit rate list is enabled in
// both modes.
void QualityDialog::applyEnablingRule() {
  const bool cbr = cbrOption_->isChecked();
  maxBitRateList_->setEnabled(true);
  minBitRateList_->setEnabled(!cbr);
  vbrHeaderCheck_->setEnabled(!cbr);
  vbrQualityList_->setEnabled(!cbr);
  qualityList_->setEnabled(cbr);
}

void QualityDialog::onOk() {
  // Writes into the shared settings record, then persists it.
  Settings().quality = currentChoice();
  SaveSettings();
  leave();
}

void QualityDialog::onCancel() {
  // Discards edits by reloading the controls from the stored record, so the next showing starts
  // from the saved values.
  setFromSettings(Settings().quality);
  leave();
}

void QualityDialog::onHelp() {
  // The signal is emitted before ShowHelp runs, so the owner's handler sees it first.
  emit helpRequested();
  ShowHelp();
}

void QualityDialog::leave() {
  hide();
  // Accepted is set on every exit, from OK and Cancel alike, so the result code does not tell them
  // apart.
  setResult(QDialog::Accepted);
  // When there is an owner, it is re-enabled, activated and focused so input returns to it.
  if (QWidget* owner = parentWidget()) {
    owner->setEnabled(true);
    owner->activateWindow();
    owner->setFocus();
  }
}

// Any reject, such as closing the window, is routed through onCancel, which restores the controls.
void QualityDialog::reject() { onCancel(); }

void QualityDialog::keyPressEvent(QKeyEvent* event) {
  // The braces fill DialogButtons in member order: ok, cancel, help. Keys it does not handle go on
  // to QDialog.
  if (!PressButtonForKey(*event, {[this] { onOk(); }, [this] { onCancel(); }, [this] { onHelp(); }}))
    QDialog::keyPressEvent(event);
}

}  // namespace velmora

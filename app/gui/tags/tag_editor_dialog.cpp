/*
 * Builds a fixed-size modal tag dialog with private widgets, named so tests can find them. It has
 * a themed background, a ToolTipGroup for the three image buttons, and key handling through
 * PressButtonForKey. entries, clearEntries and preFill read and set the five texts and the genre.
 * OK hides the dialog and keeps the entries, while Cancel and closing clear the five texts before
 * hiding. Help emits helpRequested and then opens the help window.
 */
#include "gui/tags/tag_editor_dialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "gui/shell/help.h"
#include "gui/shell/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/theme.h"
#include "core/shell/texts.h"
#include "gui/shell/window_texts.h"
#include "gui/shell/dialog_buttons.h"

namespace velmora {

namespace {

const QSize kPictureSize(400, 270);
constexpr int kBorderPixels = 6;  // 90 twips at 15 twips per pixel
constexpr int kTextLimit = 30;
constexpr int kYearLimit = 4;
constexpr int kFirstGenreSelected = 1;

}  // namespace

TagEditorDialog::TagEditorDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TagEditorDialog"));
  setModal(true);
  auto* background = new QLabel(this);
  // The picture covers the border too, so no strip of the window's own colour shows.
  const QSize windowSize = kPictureSize + QSize(kBorderPixels, kBorderPixels);
  background->setGeometry(QRect(QPoint(0, 0), windowSize));
  background->setPixmap(DialogBackground(windowSize, theme::kDialogWindow));

  // The array holds the addresses of the five member pointers, so the loop below can create and
  // store each box. Index 3 is the year box: 60 pixels wide with a 4-character limit; the others
  // are 240 pixels wide with 30 characters.
  QLineEdit** boxes[5] = {&titleEdit_, &artistEdit_, &albumEdit_, &yearEdit_, &commentEdit_};
  for (int i = 0; i < 6; ++i) {
    captions_[i] = new QLabel(this);
    captions_[i]->setGeometry(24, 24 + 32 * i, 100, 24);
    captions_[i]->setStyleSheet(QLatin1String(theme::kDialogLabelStyle));
  }
  for (int i = 0; i < 5; ++i) {
    *boxes[i] = new QLineEdit(this);
    (*boxes[i])->setGeometry(130, 24 + 32 * i, i == 3 ? 60 : 240, 24);
    (*boxes[i])->setMaxLength(i == 3 ? kYearLimit : kTextLimit);
  }
  genreList_ = new QComboBox(this);
  genreList_->setEditable(true);
  genreList_->setInsertPolicy(QComboBox::NoInsert);
  genreList_->setGeometry(130, 24 + 32 * 5, 240, 24);
  for (const char* entry : GenreListEntries()) genreList_->addItem(QString::fromLatin1(entry));

  helpButton_ = new GraphicButton(this);
  okButton_ = new GraphicButton(this);
  cancelButton_ = new GraphicButton(this);
  PaintDialogButton(helpButton_, ButtonSymbol::Help);
  PaintDialogButton(okButton_, ButtonSymbol::Ok);
  PaintDialogButton(cancelButton_, ButtonSymbol::Cancel);
  // The buttons are placed against the picture, not the bordered window: 16 pixels above its
  // bottom, with Cancel 12 pixels left of OK. With 80×24 buttons, top = 230, OK x = 296 and Cancel
  // x = 204, since 400 − 24 − 160 − 12 = 204.
  const int buttonTop = kPictureSize.height() - 16 - okButton_->height();
  helpButton_->move(24, buttonTop);
  cancelButton_->move(kPictureSize.width() - 24 - 2 * okButton_->width() - 12, buttonTop);
  okButton_->move(kPictureSize.width() - 24 - okButton_->width(), buttonTop);
  connect(okButton_, &GraphicButton::clicked, this, &TagEditorDialog::onOk);
  connect(cancelButton_, &GraphicButton::clicked, this, &TagEditorDialog::onCancel);
  connect(helpButton_, &GraphicButton::clicked, this, &TagEditorDialog::onHelp);

  // Object names: the tests find the widgets by them.
  const std::pair<QWidget*, const char*> named[] = {
      {titleEdit_, "titleEdit"},
      {artistEdit_, "artistEdit"},
      {albumEdit_, "albumEdit"},
      {yearEdit_, "yearEdit"},
      {commentEdit_, "commentEdit"},
      {genreList_, "genreList"},
      {okButton_, "okButton"},
      {cancelButton_, "cancelButton"},
      {helpButton_, "helpButton"},
      {captions_[0], "titleCaption"},
      {captions_[1], "artistCaption"},
      {captions_[2], "albumCaption"},
      {captions_[3], "yearCaption"},
      {captions_[4], "commentCaption"},
      {captions_[5], "genreCaption"},
  };
  for (const auto& [widget, name] : named) widget->setObjectName(QLatin1String(name));
  tooltips_ = new ToolTipGroup(this, 200, 200, 200);

  AdjustForLargeFonts(this);
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  // The blanking inside applyTexts writes "--" into every line edit and the genre edit text. The
  // boxes are therefore cleared afterwards, and selecting index 1 replaces the genre's edit text.
  applyTexts();
  for (int i = 0; i < 5; ++i) (*boxes[i])->clear();
  genreList_->setCurrentIndex(kFirstGenreSelected);
}

void TagEditorDialog::applyTexts() {
  BlankControlTexts(this);
  setWindowTitle(LoadText(32200));
  for (int i = 0; i < 6; ++i) captions_[i]->setText(LoadText(32201 + i));
  titleEdit_->setToolTip(LoadText(32402));
  artistEdit_->setToolTip(LoadText(32403));
  albumEdit_->setToolTip(LoadText(32404));
  yearEdit_->setToolTip(LoadText(32405));
  commentEdit_->setToolTip(LoadText(32406));
  genreList_->setToolTip(LoadText(32407));
  SetButtonTips(*tooltips_, helpButton_, okButton_, cancelButton_,
                {LoadText(32400), LoadText(32401), LoadText(32408)});
}

TagEntries TagEditorDialog::entries() const {
  TagEntries entries;
  entries.title = titleEdit_->text();
  entries.artist = artistEdit_->text();
  entries.album = albumEdit_->text();
  entries.year = yearEdit_->text();
  entries.comment = commentEdit_->text();
  const int index = genreList_->currentIndex();
  // Typing into the editable list leaves currentIndex unchanged, so the index is reported only
  // while the shown text still equals that entry's text; otherwise the genre is -1.
  const bool matches = index >= 0 && genreList_->currentText() == genreList_->itemText(index);
  entries.genre = matches ? index : -1;
  return entries;
}

void TagEditorDialog::clearEntries() {
  for (QLineEdit* box : {titleEdit_, artistEdit_, albumEdit_, yearEdit_, commentEdit_}) box->clear();
  genreList_->setCurrentIndex(-1);
  genreList_->clearEditText();
}

void TagEditorDialog::preFill(const QString& fileNameWithExtension) {
  titleEdit_->setText(fileNameWithExtension);
  albumEdit_->setText(LoadText(25228));
  artistEdit_->setText(LoadText(25228));
  commentEdit_->setText(LoadText(25228));
  yearEdit_->setText(LoadText(25229));
  genreList_->setCurrentIndex(kGenreOther);
}

// Hiding keeps the entries, so the conversion can still read them through entries.
void TagEditorDialog::onOk() { hide(); }

// With direct connections, receivers of helpRequested run before the help window opens.
void TagEditorDialog::onHelp() {
  emit helpRequested();
  ShowHelp();
}

void TagEditorDialog::onCancel() {
  for (QLineEdit* box : {titleEdit_, artistEdit_, albumEdit_, yearEdit_, commentEdit_}) box->clear();
  hide();
}

// Closing the window goes through onCancel, so the five texts are cleared the same way as with the
// Cancel button.
void TagEditorDialog::reject() { onCancel(); }

void TagEditorDialog::keyPressEvent(QKeyEvent* event) {
  // The OK, Cancel and Help actions are passed in that order. When PressButtonForKey reports that
  // no action matched the key, QDialog handles it.
  if (!PressButtonForKey(*event, {[this] { onOk(); }, [this] { onCancel(); }, [this] { onHelp(); }}))
    QDialog::keyPressEvent(event);
}

void TagEditorDialog::mousePressEvent(QMouseEvent* event) { dragger_.press(event); }

void TagEditorDialog::mouseMoveEvent(QMouseEvent* event) { dragger_.move(event); }

}  // namespace velmora

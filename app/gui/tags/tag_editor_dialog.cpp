#include "gui/tags/tag_editor_dialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "gui/frame/help.h"
#include "gui/frame/window_layout.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/convert/dialog_art.h"
#include "core/frame/texts.h"
#include "gui/frame/window_texts.h"
#include "gui/frame/dialog_buttons.h"

namespace velmora {

namespace {

const QColor kWindowColour(53, 55, 99);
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
  background->setPixmap(DialogBackground(windowSize, kWindowColour));

  QLineEdit** boxes[5] = {&titleEdit, &artistEdit, &albumEdit, &yearEdit, &commentEdit};
  for (int i = 0; i < 6; ++i) {
    captions[i] = new QLabel(this);
    captions[i]->setGeometry(24, 24 + 32 * i, 100, 24);
    captions[i]->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  }
  for (int i = 0; i < 5; ++i) {
    *boxes[i] = new QLineEdit(this);
    (*boxes[i])->setGeometry(130, 24 + 32 * i, i == 3 ? 60 : 240, 24);
    (*boxes[i])->setMaxLength(i == 3 ? kYearLimit : kTextLimit);
  }
  genreList = new QComboBox(this);
  genreList->setEditable(true);
  genreList->setInsertPolicy(QComboBox::NoInsert);
  genreList->setGeometry(130, 24 + 32 * 5, 240, 24);
  for (const char* entry : GenreListEntries()) genreList->addItem(QString::fromLatin1(entry));

  helpButton = new GraphicButton(this);
  okButton = new GraphicButton(this);
  cancelButton = new GraphicButton(this);
  PaintDialogButton(helpButton, ButtonSymbol::Help);
  PaintDialogButton(okButton, ButtonSymbol::Ok);
  PaintDialogButton(cancelButton, ButtonSymbol::Cancel);
  const int buttonTop = kPictureSize.height() - 16 - okButton->height();
  helpButton->move(24, buttonTop);
  cancelButton->move(kPictureSize.width() - 24 - 2 * okButton->width() - 12, buttonTop);
  okButton->move(kPictureSize.width() - 24 - okButton->width(), buttonTop);
  connect(okButton, &GraphicButton::clicked, this, &TagEditorDialog::onOk);
  connect(cancelButton, &GraphicButton::clicked, this, &TagEditorDialog::onCancel);
  connect(helpButton, &GraphicButton::clicked, this, &TagEditorDialog::onHelp);

  tooltips_ = new ToolTipGroup(this, 200, 200, 200);

  AdjustForLargeFonts(this);
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  applyTexts();
  for (int i = 0; i < 5; ++i) (*boxes[i])->clear();
  genreList->setCurrentIndex(kFirstGenreSelected);
}

void TagEditorDialog::applyTexts() {
  BlankControlTexts(this);
  setWindowTitle(LoadText(32200));
  for (int i = 0; i < 6; ++i) captions[i]->setText(LoadText(32201 + i));
  titleEdit->setToolTip(LoadText(32402));
  artistEdit->setToolTip(LoadText(32403));
  albumEdit->setToolTip(LoadText(32404));
  yearEdit->setToolTip(LoadText(32405));
  commentEdit->setToolTip(LoadText(32406));
  genreList->setToolTip(LoadText(32407));
  SetButtonTips(*tooltips_, helpButton, okButton, cancelButton,
                {LoadText(32400), LoadText(32401), LoadText(32408)});
}

TagEntries TagEditorDialog::entries() const {
  TagEntries entries;
  entries.title = titleEdit->text();
  entries.artist = artistEdit->text();
  entries.album = albumEdit->text();
  entries.year = yearEdit->text();
  entries.comment = commentEdit->text();
  const int index = genreList->currentIndex();
  const bool matches = index >= 0 && genreList->currentText() == genreList->itemText(index);
  entries.genre = matches ? index : -1;
  return entries;
}

void TagEditorDialog::clearEntries() {
  for (QLineEdit* box : {titleEdit, artistEdit, albumEdit, yearEdit, commentEdit}) box->clear();
  genreList->setCurrentIndex(-1);
  genreList->clearEditText();
}

void TagEditorDialog::preFill(const QString& fileNameWithExtension) {
  titleEdit->setText(fileNameWithExtension);
  albumEdit->setText(LoadText(25228));
  artistEdit->setText(LoadText(25228));
  commentEdit->setText(LoadText(25228));
  yearEdit->setText(LoadText(25229));
  genreList->setCurrentIndex(kGenreOther);
}

void TagEditorDialog::onOk() { hide(); }

void TagEditorDialog::onHelp() {
  emit helpRequested();
  ShowHelp();
}

void TagEditorDialog::onCancel() {
  for (QLineEdit* box : {titleEdit, artistEdit, albumEdit, yearEdit, commentEdit}) box->clear();
  hide();
}

void TagEditorDialog::reject() { onCancel(); }

void TagEditorDialog::keyPressEvent(QKeyEvent* event) {
  if (!PressButtonForKey(*event, {[this] { onOk(); }, [this] { onCancel(); }, [this] { onHelp(); }}))
    QDialog::keyPressEvent(event);
}

void TagEditorDialog::mousePressEvent(QMouseEvent* event) { dragger_.Press(event); }

void TagEditorDialog::mouseMoveEvent(QMouseEvent* event) { dragger_.Move(event); }

}  // namespace velmora

/*
 * Builds a fixed-size modal dialog over a painted background: five single-line tag texts, an
 * editable genre list and three image buttons, with captions and tooltips filled from the text
 * table. Callers read the entries through Entries, reset them with ClearEntries or set defaults
 * with PreFill. OK only hides the dialog, so the entries stay; Cancel, Escape and closing clear
 * the five texts first. In the constructor the texts are blanked and set before the boxes are
 * cleared and the genre is selected.
 */
#include "gui/tags/frmMP3tag.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "gui/frame/window_layout.h"
#include "gui/controls/ctooltip.h"
#include "gui/controls/graphic_button.h"
#include "gui/convert/dialog_art.h"
#include "core/frame/texts.h"
#include "gui/frame/window_texts.h"

namespace velmora {

namespace {

const QColor kWindowColour(53, 55, 99);
const QSize kPictureSize(400, 270);
constexpr int kBorderPixels = 6;  // 90 twips at 15 twips per pixel
constexpr int kTextLimit = 30;
constexpr int kYearLimit = 4;
constexpr int kFirstGenreSelected = 1;

}  // namespace

frmMP3tag::frmMP3tag(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmMP3tag"));
  setModal(true);
  auto* background = new QLabel(this);
  background->setGeometry(QRect(QPoint(0, 0), kPictureSize));
  background->setPixmap(DialogBackground(kPictureSize, kWindowColour));

  // The array holds the addresses of the five member pointers, so one loop can create the boxes
  // and store them. Index 3 is the year box: it is 60 pixels wide with a 4-character limit, while
  // the other boxes are 240 pixels wide with 30 characters.
  QLineEdit** boxes[5] = {&txtTitle, &txtArtist, &txtAlbum, &txtYear, &txtComment};
  for (int i = 0; i < 6; ++i) {
    lblCaption[i] = new QLabel(this);
    lblCaption[i]->setGeometry(24, 24 + 32 * i, 100, 24);
    lblCaption[i]->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  }
  for (int i = 0; i < 5; ++i) {
    *boxes[i] = new QLineEdit(this);
    (*boxes[i])->setGeometry(130, 24 + 32 * i, i == 3 ? 60 : 240, 24);
    (*boxes[i])->setMaxLength(i == 3 ? kYearLimit : kTextLimit);
  }
  cmbGenre = new QComboBox(this);
  // NoInsert keeps typed text from ever becoming an entry, and Entries reports such text as genre
  // -1.
  cmbGenre->setEditable(true);
  cmbGenre->setInsertPolicy(QComboBox::NoInsert);
  cmbGenre->setGeometry(130, 24 + 32 * 5, 240, 24);
  for (const char* entry : GenreListEntries()) cmbGenre->addItem(QString::fromLatin1(entry));

  btnHilfe = new GraphicButton(this);
  btnOK = new GraphicButton(this);
  btnAbbrechen = new GraphicButton(this);
  PaintDialogButton(btnHilfe, ButtonSymbol::Help);
  PaintDialogButton(btnOK, ButtonSymbol::Ok);
  PaintDialogButton(btnAbbrechen, ButtonSymbol::Cancel);
  // The buttons sit 16 pixels above the bottom of the picture, with Cancel 12 pixels left of OK;
  // both positions use OK's width. With 80×24 buttons, top = 270 − 16 − 24 = 230, OK x = 400 − 24
  // − 80 = 296, and Cancel x = 400 − 24 − 160 − 12 = 204.
  const int buttonTop = kPictureSize.height() - 16 - btnOK->height();
  btnHilfe->move(24, buttonTop);
  btnAbbrechen->move(kPictureSize.width() - 24 - 2 * btnOK->width() - 12, buttonTop);
  btnOK->move(kPictureSize.width() - 24 - btnOK->width(), buttonTop);
  connect(btnOK, &GraphicButton::Click, this, &frmMP3tag::OnOK);
  connect(btnAbbrechen, &GraphicButton::Click, this, &frmMP3tag::OnCancel);
  connect(btnHilfe, &GraphicButton::Click, this, &frmMP3tag::HelpRequested);

  tooltips_ = new cTooltip(this);
  tooltips_->Create(this);
  tooltips_->DelayTime(cTooltip::kInitial, 200);
  tooltips_->DelayTime(cTooltip::kReshow, 200);
  tooltips_->MaxTipWidth(200);

  AdjustForLargeFonts(this);
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  settexte();
  // BlankControlTexts, called from settexte, writes "--" into every line edit and into the
  // editable genre text. That is why the boxes are cleared here and index 1 is selected
  // afterwards; the selection also replaces the genre's edit text.
  for (int i = 0; i < 5; ++i) (*boxes[i])->clear();
  cmbGenre->setCurrentIndex(kFirstGenreSelected);
}

void frmMP3tag::settexte() {
  BlankControlTexts(this);
  setWindowTitle(LoadText(32200));
  for (int i = 0; i < 6; ++i) lblCaption[i]->setText(LoadText(32201 + i));
  txtTitle->setToolTip(LoadText(32402));
  txtArtist->setToolTip(LoadText(32403));
  txtAlbum->setToolTip(LoadText(32404));
  txtYear->setToolTip(LoadText(32405));
  txtComment->setToolTip(LoadText(32406));
  cmbGenre->setToolTip(LoadText(32407));
  for (GraphicButton* button : {btnHilfe, btnOK, btnAbbrechen}) {
    button->setText(QString());
    button->setToolTip(QString());
  }
  tooltips_->RemoveAll();
  tooltips_->AddTool(btnHilfe, LoadText(32400));
  tooltips_->AddTool(btnOK, LoadText(32401));
  tooltips_->AddTool(btnAbbrechen, LoadText(32408));
}

TagEntries frmMP3tag::Entries() const {
  TagEntries entries;
  entries.title = txtTitle->text();
  entries.artist = txtArtist->text();
  entries.album = txtAlbum->text();
  entries.year = txtYear->text();
  entries.comment = txtComment->text();
  const int index = cmbGenre->currentIndex();
  // An editable combo box keeps its index while the user types, so the index counts only when the
  // shown text equals that entry. For example, index 5 with typed text that differs from entry 5
  // gives -1.
  const bool matches = index >= 0 && cmbGenre->currentText() == cmbGenre->itemText(index);
  entries.genre = matches ? index : -1;
  return entries;
}

void frmMP3tag::ClearEntries() {
  for (QLineEdit* box : {txtTitle, txtArtist, txtAlbum, txtYear, txtComment}) box->clear();
  cmbGenre->setCurrentIndex(-1);
  cmbGenre->clearEditText();
}

void frmMP3tag::PreFill(const QString& fileNameWithExtension) {
  txtTitle->setText(fileNameWithExtension);
  txtAlbum->setText(LoadText(25228));
  txtArtist->setText(LoadText(25228));
  txtComment->setText(LoadText(25228));
  txtYear->setText(LoadText(25229));
  cmbGenre->setCurrentIndex(kGenreOther);
}

// OK only hides the dialog, so the entries stay readable through Entries until they are cleared.
void frmMP3tag::OnOK() { hide(); }

void frmMP3tag::OnCancel() {
  for (QLineEdit* box : {txtTitle, txtArtist, txtAlbum, txtYear, txtComment}) box->clear();
  hide();
}

// Routing reject through OnCancel makes closing the window clear the five texts, the same as
// Cancel, instead of running QDialog's own reject.
void frmMP3tag::reject() { OnCancel(); }

void frmMP3tag::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F1:
      emit HelpRequested();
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

void frmMP3tag::mousePressEvent(QMouseEvent* event) { dragger_.Press(event); }

void frmMP3tag::mouseMoveEvent(QMouseEvent* event) { dragger_.Move(event); }

}  // namespace velmora

/*
 * Builds the file properties window by hand at fixed pixel positions over a painted background,
 * then fills it one file at a time. showFile resets every field, reads the file through
 * ReadFileProperties with the injected error reporter and play-length source, and hands the result
 * to apply, which copies it in and decides which controls may be edited. save and deleteTag write
 * through the core tag functions using the stored path_, and deleteTag reads the file again
 * afterwards. A path too wide for its box is shown by two labels that a 50 ms timer slides left in
 * turn. Clicks on the URL label reach openUrl through an event filter, and presses and moves on
 * the window go to the dragger.
 */
#include "gui/properties/properties_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>

#include <velmora/media.h>

#include "core/shell/log.h"
#include "core/shell/texts.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/theme.h"
#include "gui/shell/artwork.h"
#include "gui/shell/window_layout.h"
#include "gui/shell/window_texts.h"
#include "gui/tags/tag_error_box.h"

namespace velmora {

namespace {

// Size of the painted background; the fixed window size adds kBorderPixels to its width and
// height.
const QSize kPictureSize(460, 510);
constexpr int kBorderPixels = 6;  // 90 twips at 15 twips per pixel
// At 50 ms per 1-pixel step the path scrolls 20 pixels a second.
constexpr int kTickerMs = 50;
constexpr int kTickerStepPixels = 1;  // 15 twips
const QString kLogSection = QStringLiteral("frmDateieigenschaften_FormLoad");

// Loads the normal, hover and pressed pictures for an icon name and sizes the button to the normal
// picture's device-independent size, so its width is known before the constructor places it.
void PaintIconButton(GraphicButton* button, const char* icon) {
  const ButtonPictures pictures = ButtonPicturesFor(QString::fromLatin1(icon));
  button->setNormalPixmap(pictures.normal);
  button->setHoverPixmap(pictures.over);
  button->setPressedPixmap(pictures.pushed);
  button->resize(pictures.normal.deviceIndependentSize().toSize());
}

}  // namespace

// Opens the file in a local player only to ask its length; a failed open gives -1, and the player
// is released when the function returns.
int64_t MediaPlayLength(const QString& path) {
  media::Player player;
  if (player.Open(path.toStdString()) != media::Result::Ok) return -1;
  return player.LengthMs();
}

// By default tag errors go to message boxes and the play length comes from MediaPlayLength; the
// setters in the header replace either one.
PropertiesDialog::PropertiesDialog(QWidget* owner)
    : QDialog(owner), report_(MessageBoxTagErrorReporter()), playLength_(MediaPlayLength) {
  setObjectName(QStringLiteral("PropertiesDialog"));
  // Closing the window, whether through OK or the keys handled below, also deletes the dialog.
  setAttribute(Qt::WA_DeleteOnClose);
  WriteLog(kLogSection, QStringLiteral("Start Bigfonts"));
  auto* background = new QLabel(this);
  background->setGeometry(QRect(QPoint(0, 0), kPictureSize));
  background->setPixmap(DialogBackground(kPictureSize, theme::kDialogWindow));

  const QString labelStyle = QLatin1String(theme::kDialogLabelStyle);
  // Eight caption rows 30 pixels apart from y=20, so row i sits at 20+30*i: the path row at 20,
  // the title row at 50, the URL row at 230.
  for (int i = 0; i < 8; ++i) {
    rowLabel_[i] = new QLabel(this);
    rowLabel_[i]->setGeometry(20, 20 + 30 * i, 80, 24);
    rowLabel_[i]->setStyleSheet(labelStyle);
  }
  pathBox_ = new QWidget(this);
  pathBox_->setObjectName(QStringLiteral("picFilename"));
  pathBox_->setGeometry(104, 20, 336, 24);
  pathBox_->setStyleSheet(QStringLiteral("background: rgba(0,0,0,60);"));
  // Two labels inside the path box: label 0 always shows the path, and label 1 is the trailing
  // copy that is shown only while the path scrolls.
  for (int i = 0; i < 2; ++i) {
    pathLabel_[i] = new QLabel(pathBox_);
    pathLabel_[i]->setObjectName(QStringLiteral("lblFilename%1").arg(i));
    pathLabel_[i]->setStyleSheet(QStringLiteral("color: #f2d98b; background: transparent;"));
    pathLabel_[i]->move(0, 3);
  }
  // Title, artist, album and year boxes on rows 1 to 4 (y=50 to 140); the year box is 60 pixels
  // wide, the others 336.
  QLineEdit** boxes[4] = {&title_, &artist_, &album_, &year_};
  const char* names[4] = {"txtTitel", "txtKuenstler", "txtAlbum", "txtJahr"};
  for (int i = 0; i < 4; ++i) {
    *boxes[i] = new QLineEdit(this);
    (*boxes[i])->setObjectName(QString::fromLatin1(names[i]));
    (*boxes[i])->setGeometry(104, 50 + 30 * i, i == 3 ? 60 : 336, 24);
  }
  genre_ = new QComboBox(this);
  genre_->setObjectName(QStringLiteral("cmbGenre"));
  genre_->setEditable(false);
  genre_->setGeometry(104, 170, 200, 24);
  comment_ = new QLineEdit(this);
  comment_->setObjectName(QStringLiteral("txtKommentar"));
  comment_->setGeometry(104, 200, 336, 24);
  url_ = new QLabel(this);
  url_->setObjectName(QStringLiteral("lblURL"));
  url_->setGeometry(104, 230, 336, 24);
  url_->setCursor(Qt::PointingHandCursor);
  url_->setStyleSheet(QStringLiteral("color: #9fc8ff; text-decoration: underline; background: transparent;"));
  // The filter turns a mouse release on this label into a call to openUrl.
  url_->installEventFilter(this);
  info_ = new QPlainTextEdit(this);
  info_->setObjectName(QStringLiteral("lblInfo"));
  info_->setReadOnly(true);
  info_->setGeometry(20, 262, 420, 180);

  save_ = new GraphicButton(this);
  save_->setObjectName(QStringLiteral("btnSpeichern"));
  delete_ = new GraphicButton(this);
  delete_->setObjectName(QStringLiteral("btnEntfernen"));
  ok_ = new GraphicButton(this);
  ok_->setObjectName(QStringLiteral("btnOK"));
  help_ = new GraphicButton(this);
  help_->setObjectName(QStringLiteral("btnHilfe"));
  PaintIconButton(save_, "TAG");
  PaintIconButton(delete_, "DELETE");
  PaintDialogButton(ok_, ButtonSymbol::Ok);
  PaintDialogButton(help_, ButtonSymbol::Help);
  // Buttons stand 12 pixels above the picture's bottom. From right to left: OK 20 pixels from the
  // edge, delete 12 pixels left of OK, save 8 pixels left of delete. With every button 40 pixels
  // wide, OK sits at x=400, delete at 348 and save at 300.
  const int buttonTop = kPictureSize.height() - 12 - ok_->height();
  help_->move(20, buttonTop);
  save_->move(kPictureSize.width() - 20 - ok_->width() - 12 - delete_->width() - 8 - save_->width(),
              kPictureSize.height() - 12 - save_->height());
  delete_->move(kPictureSize.width() - 20 - ok_->width() - 12 - delete_->width(),
                kPictureSize.height() - 12 - delete_->height());
  ok_->move(kPictureSize.width() - 20 - ok_->width(), buttonTop);
  connect(save_, &GraphicButton::clicked, this, &PropertiesDialog::save);
  connect(delete_, &GraphicButton::clicked, this, &PropertiesDialog::deleteTag);
  // OK only closes, which with WA_DeleteOnClose also deletes the dialog; edits that were not saved
  // are dropped.
  connect(ok_, &GraphicButton::clicked, this, &QDialog::close);
  connect(help_, &GraphicButton::clicked, this, &PropertiesDialog::helpRequested);

  ticker_.setInterval(kTickerMs);
  connect(&ticker_, &QTimer::timeout, this, &PropertiesDialog::tickerStep);

  AdjustForLargeFonts(this);
  // The picture plus 6 pixels each way, so 466 x 516.
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);
  applyTexts();
  WriteLog(kLogSection, QStringLiteral("Init Generes"));
  // Adding items to an empty combo box selects the first one, so the index is set back to -1 to
  // leave the genre blank until a file supplies one.
  genre_->addItems(PropertiesGenreList());
  genre_->setCurrentIndex(-1);
}

void PropertiesDialog::applyTexts() {
  // Control texts are blanked first; then the title, the eight row captions (text numbers 4203 to
  // 4210) and the tooltips are loaded.
  BlankControlTexts(this);
  setWindowTitle(LoadText(4200));
  for (int i = 0; i < 8; ++i) {
    rowLabel_[i]->setText(LoadText(4203 + i));
    // Row captions carry no tooltip; the tooltips sit on the controls beside them.
    rowLabel_[i]->setToolTip(QString());
  }
  // The rows are path, title, artist, album, year, genre, notes, URL.
  pathBox_->setToolTip(LoadText(4414));
  title_->setToolTip(LoadText(4404));
  artist_->setToolTip(LoadText(4405));
  album_->setToolTip(LoadText(4406));
  year_->setToolTip(LoadText(4407));
  genre_->setToolTip(LoadText(4408));
  comment_->setToolTip(LoadText(4409));
  url_->setToolTip(LoadText(4411));
  info_->setToolTip(LoadText(4410));
  save_->setToolTip(LoadText(4400));
  delete_->setToolTip(LoadText(4401));
  ok_->setToolTip(LoadText(4413));
  help_->setToolTip(LoadText(400));
}

void PropertiesDialog::showFile(const QString& path) {
  // path_ is kept for save and deleteTag, which always act on the file shown last.
  path_ = path;
  // Stopping first keeps the ticker of the previous path from moving the labels before the width
  // check below.
  ticker_.stop();
  pathLabel_[0]->setText(path);
  pathLabel_[0]->adjustSize();
  pathLabel_[0]->move(0, 3);
  for (QLabel* label : pathLabel_) label->setToolTip(path);
  // The copy has a space at each end, which keeps the end of one pass apart from the start of the
  // next.
  pathLabel_[1]->setText(u' ' + path + u' ');
  pathLabel_[1]->adjustSize();
  // A path wider than its box runs as an endless ticker; one that fits stands still.
  const bool wide = pathLabel_[0]->width() > pathBox_->width();
  pathLabel_[1]->setVisible(wide);
  if (wide) {
    // The copy starts where label 0 ends; a 500-pixel path puts it at x=500.
    pathLabel_[1]->move(pathLabel_[0]->x() + pathLabel_[0]->width(), 3);
    ticker_.start();
  }
  // Each showing starts as the first one does: nothing of the previous file (its genre,
  // its greyed-out or locked fields) carries over to this one.
  for (QLineEdit* box : {title_, artist_, album_, year_, comment_}) {
    box->clear();
    box->setEnabled(true);
    box->setReadOnly(false);
  }
  genre_->setCurrentIndex(-1);
  genre_->setEnabled(true);
  save_->setEnabled(true);
  delete_->setEnabled(true);
  url_->clear();
  info_->clear();
  // The wait cursor covers only the read; apply runs after it has been restored.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const FileProperties p = ReadFileProperties(path, report_, playLength_);
  QApplication::restoreOverrideCursor();
  apply(p);
}

void PropertiesDialog::apply(const FileProperties& p) {
  title_->setText(p.title);
  artist_->setText(p.artist);
  album_->setText(p.album);
  year_->setText(p.year);
  comment_->setText(p.comment);
  url_->setText(p.url);
  // An index outside the combo box's items, such as -1 for no genre, keeps the blank selection
  // that showFile made.
  if (p.genre >= 0 && p.genre < genre_->count()) genre_->setCurrentIndex(p.genre);
  // Windows line breaks are turned into single newlines before the text is shown.
  info_->setPlainText(QString(p.info).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // Files of kind Other keep the enabled and editable state they already had, which after showFile
  // means every control is open.
  if (p.kind == PropertiesKind::Other) return;
  for (QLineEdit* box : {title_, artist_, album_, year_, comment_}) {
    box->setEnabled(p.textsEnabled);
    box->setReadOnly(p.textsReadOnly);
  }
  genre_->setEnabled(p.genreEnabled);
  save_->setEnabled(p.saveEnabled);
  delete_->setEnabled(p.deleteEnabled);
}

void PropertiesDialog::save() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The genre goes in as the combo index, -1 when none is selected; success and errors are
  // reported only through report_.
  SavePropertiesTag(path_, title_->text(), artist_->text(), album_->text(), year_->text(),
                    comment_->text(), genre_->currentIndex(), report_);
  QApplication::restoreOverrideCursor();
}

void PropertiesDialog::deleteTag() {
  // A failed delete leaves every field as it was.
  if (!DeletePropertiesTag(path_, report_)) return;
  for (QLineEdit* box : {title_, artist_, album_, year_, comment_}) box->clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The file is read again so the window shows what remains once the tag is gone.
  apply(ReadFileProperties(path_, report_, playLength_));
  QApplication::restoreOverrideCursor();
}

void PropertiesDialog::openUrl() {
  // Blanks around the address are trimmed before it is checked.
  const QString text = url_->text().trimmed();
  // The address comes from the file: only web and mail addresses are handed on.
  if (!IsOpenableUrl(text)) return;
  // A hook set in urlOpener takes the address instead of the desktop; otherwise the text is parsed
  // in strict mode and handed to the default handler.
  if (urlOpener)
    urlOpener(text);
  else
    QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
}

// Each step moves both labels 1 pixel left, and a label whose right edge has passed x=0 is put
// right after the other. Example: label 0 is 500 wide at x=0 and label 1 is 510 wide at x=500;
// after 501 steps label 0 is at -501, its right edge at -1, so it moves to -1+510=509, behind
// label 1.
void PropertiesDialog::tickerStep() {
  // Both move first, so a label that wraps joins the other without a gap.
  for (QLabel* label : pathLabel_) label->move(label->x() - kTickerStepPixels, label->y());
  for (int i = 0; i < 2; ++i) {
    QLabel* label = pathLabel_[i];
    if (label->x() + label->width() < 0) {
      QLabel* other = pathLabel_[1 - i];
      label->move(other->x() + other->width(), label->y());
    }
  }
}

// F1 asks the owner for help; Escape, Return and Enter close and so delete the window; any other
// key goes to QDialog.
void PropertiesDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F1:
      emit helpRequested();
      return;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      close();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

bool PropertiesDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == url_ && event->type() == QEvent::MouseButtonRelease) {
    openUrl();
    // The release is consumed so the label does nothing further with it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Presses and moves on the dialog's own surface are handed to dragger_.
void PropertiesDialog::mousePressEvent(QMouseEvent* event) { dragger_.press(event); }

void PropertiesDialog::mouseMoveEvent(QMouseEvent* event) { dragger_.move(event); }

}  // namespace velmora

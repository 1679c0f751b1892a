/*
 * Builds the music search window at fixed pixel positions, restores the last criteria from the
 * settings, and runs a search when OK or Return is pressed. form and setForm convert between the
 * controls and a SearchForm, which is both what RunSearch receives and what is stored when the
 * window closes. During a search the window sets searching_, locks its inputs and lets events run
 * once per folder from the progress callback, so Escape, cancel or closing only set abort_ for the
 * running walk to see. A tag field's input is enabled only while tag matching and that field's own
 * check box are both on.
 */
#include "gui/search/music_search_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include "core/shell/message_codes.h"
#include "core/shell/settings.h"
#include "core/shell/texts.h"
#include "core/tags/id3v1.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/theme.h"
#include "gui/shell/message_dialog.h"
#include "gui/shell/window_layout.h"
#include "gui/shell/window_texts.h"
#include "gui/tags/tag_error_box.h"

namespace velmora {

namespace {

// Background picture size; the window is fixed 6 pixels larger each way, at 526 x 476.
const QSize kPictureSize(520, 470);
constexpr int kBorderPixels = 6;
// The minimum-size box takes at most 6 characters.
constexpr int kSizeCharacters = 6;
constexpr int kTextLimit = 30;  // the ID3v1 text fields
constexpr int kYearLimit = 4;
const QString kLabelStyle = QLatin1String(theme::kDialogLabelStyle);
// A check box's caption is dimmed while the box is disabled, as the fields beside it are.
const QString kCheckStyle = QStringLiteral(
    "QCheckBox { color: white; background: transparent; } QCheckBox:disabled { color: #8a96a8; }");

// Used by the two select-all check boxes; it also sets the current row to none.
void SetAllChecked(QListWidget* list, bool checked) {
  for (int i = 0; i < list->count(); ++i)
    list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  list->setCurrentRow(-1);
}

// row must exist in the list, since item() of a row out of range gives null.
bool Checked(const QListWidget* list, int row) {
  return list->item(row)->checkState() == Qt::Checked;
}

}  // namespace

MusicSearchDialog::MusicSearchDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("MusicSearchDialog"));
  // Modal: the owner takes no input until this window closes.
  setModal(true);
  auto* background = new QLabel(this);
  background->setGeometry(QRect(QPoint(0, 0), kPictureSize));
  background->setPixmap(DialogBackground(kPictureSize, theme::kDialogWindow));

  auto label = [this](int x, int y, int w, int h) {
    auto* l = new QLabel(this);
    l->setGeometry(x, y, w, h);
    l->setStyleSheet(kLabelStyle);
    l->setWordWrap(true);
    return l;
  };
  // Captions 0 to 4 take texts 26201 to 26205 in applyTexts; captions 5 and 6 take 26211 and
  // 26212.
  descriptions_[0] = label(20, 12, 480, 36);   // what the window does
  descriptions_[1] = label(20, 52, 80, 20);    // search for
  descriptions_[2] = label(20, 106, 200, 20);  // drives
  descriptions_[3] = label(270, 106, 200, 20); // types
  descriptions_[4] = label(270, 76, 150, 20);  // minimum size
  descriptions_[5] = label(100, 52, 160, 20);  // file name caption
  descriptions_[6] = label(270, 200, 230, 20); // music criteria

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("txtSuchen"));
  name_->setGeometry(20, 74, 230, 24);
  size_ = new QLineEdit(this);
  size_->setObjectName(QStringLiteral("txtMinkBGroesse"));
  size_->setGeometry(430, 74, 70, 24);
  size_->setMaxLength(kSizeCharacters);
  // The filter selects the box's text on focus and, for the size box only, blocks typed
  // non-digits.
  size_->installEventFilter(this);
  name_->installEventFilter(this);

  drives_ = new QListWidget(this);
  drives_->setObjectName(QStringLiteral("lstDrives"));
  drives_->setGeometry(20, 128, 230, 100);
  allDrives_ = new QCheckBox(this);
  allDrives_->setObjectName(QStringLiteral("chkSelectAllDrives"));
  allDrives_->setGeometry(20, 232, 230, 20);
  types_ = new QListWidget(this);
  types_->setObjectName(QStringLiteral("lstFileTypen"));
  types_->setGeometry(270, 128, 230, 44);
  allTypes_ = new QCheckBox(this);
  allTypes_->setObjectName(QStringLiteral("chkSelectAllTypes"));
  allTypes_->setGeometry(270, 176, 230, 20);
  for (QCheckBox* box : {allDrives_, allTypes_}) box->setStyleSheet(kCheckStyle);
  // Connected to clicked rather than toggled, so setForm's setChecked on allTypes_ does not check
  // or clear the whole list.
  connect(allDrives_, &QCheckBox::clicked, this, [this](bool on) { SetAllChecked(drives_, on); });
  connect(allTypes_, &QCheckBox::clicked, this, [this](bool on) { SetAllChecked(types_, on); });

  considerTags_ = new QCheckBox(this);
  considerTags_->setObjectName(QStringLiteral("chkTag"));
  considerTags_->setGeometry(270, 222, 230, 20);
  considerTags_->setStyleSheet(kCheckStyle);
  // One row per tag field: its check box, then its text box (or the genre list).
  auto check = [this](int row, const char* name) {
    auto* box = new QCheckBox(this);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(270, 248 + 26 * row, 90, 22);
    box->setStyleSheet(kCheckStyle);
    // Every tag check box re-runs updateTagInputs, so its input follows it.
    connect(box, &QCheckBox::toggled, this, &MusicSearchDialog::updateTagInputs);
    return box;
  };
  auto edit = [this](int row, const char* name, int width, int limit) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(364, 248 + 26 * row, width, 22);
    box->setMaxLength(limit);
    return box;
  };
  titleCheck_ = check(0, "chkTitel");
  artistCheck_ = check(1, "chkArtist");
  albumCheck_ = check(2, "chkAlbum");
  yearCheck_ = check(3, "chkYear");
  commentCheck_ = check(4, "chkComment");
  genreCheck_ = check(5, "chkGenre");
  titleEdit_ = edit(0, "txtTitle", 136, kTextLimit);
  artistEdit_ = edit(1, "txtArtist", 136, kTextLimit);
  albumEdit_ = edit(2, "txtAlbum", 136, kTextLimit);
  yearEdit_ = edit(3, "txtYear", 60, kYearLimit);
  commentEdit_ = edit(4, "txtComment", 136, kTextLimit);
  genre_ = new QComboBox(this);
  genre_->setObjectName(QStringLiteral("cmbGenre"));
  genre_->setGeometry(364, 248 + 26 * 5, 136, 22);
  // The genre's combo index is its position in GenreListEntries; form and setForm pass that index
  // on unchanged.
  for (const char* entry : GenreListEntries()) genre_->addItem(QString::fromLatin1(entry));
  connect(considerTags_, &QCheckBox::toggled, this, &MusicSearchDialog::updateTagInputs);

  // The progress label shows the folder being searched, and long paths must not wrap in it.
  progress_ = label(20, 300, 230, 40);
  progress_->setObjectName(QStringLiteral("lblFortschritt"));
  progress_->setWordWrap(false);
  foundCount_ = label(20, 278, 230, 20);
  foundCount_->setObjectName(QStringLiteral("lblGefunden"));

  ok_ = new GraphicButton(this);
  ok_->setObjectName(QStringLiteral("btnOK"));
  cancel_ = new GraphicButton(this);
  cancel_->setObjectName(QStringLiteral("btnAbbrechen"));
  help_ = new GraphicButton(this);
  help_->setObjectName(QStringLiteral("btnHilfe"));
  PaintDialogButton(ok_, ButtonSymbol::Ok);
  PaintDialogButton(cancel_, ButtonSymbol::Cancel);
  PaintDialogButton(help_, ButtonSymbol::Help);
  const int buttonTop = kPictureSize.height() - 12 - ok_->height();
  help_->move(20, buttonTop);
  // Cancel is placed as if it were as wide as OK: with 40-pixel buttons, cancel sits at x=408 and
  // OK at 460, 12 pixels apart.
  cancel_->move(kPictureSize.width() - 20 - 2 * ok_->width() - 12, buttonTop);
  ok_->move(kPictureSize.width() - 20 - ok_->width(), buttonTop);
  connect(ok_, &GraphicButton::clicked, this, &MusicSearchDialog::startSearch);
  connect(cancel_, &GraphicButton::clicked, this, &MusicSearchDialog::cancelOrAbort);
  connect(help_, &GraphicButton::clicked, this, &MusicSearchDialog::helpRequested);

  AdjustForLargeFonts(this);
  setFixedSize(kPictureSize + QSize(kBorderPixels, kBorderPixels));
  CenterForm(this);

  // Drive and type entries become checkable items that start unchecked; setForm then checks the
  // ones the stored form selects.
  for (const QString& entry : SearchDriveEntries()) {
    auto* item = new QListWidgetItem(entry, drives_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  for (const QString& type : SearchFileTypes()) {
    auto* item = new QListWidgetItem(type, types_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  applyTexts();
  // RestoreSearchForm receives the drive texts just listed, and its result is applied last, after
  // the lists and texts are in place.
  QStringList entries;
  for (int i = 0; i < drives_->count(); ++i) entries << drives_->item(i)->text();
  setForm(RestoreSearchForm(Settings().search, entries));
}

void MusicSearchDialog::applyTexts() {
  BlankControlTexts(this);
  setWindowTitle(LoadText(26200));
  for (int i = 0; i < 5; ++i) descriptions_[i]->setText(LoadText(26201 + i));
  descriptions_[5]->setText(LoadText(26211));
  descriptions_[6]->setText(LoadText(26212));
  allDrives_->setText(LoadText(26206));
  allDrives_->setToolTip(LoadText(26402));
  allTypes_->setText(LoadText(26207));
  allTypes_->setToolTip(LoadText(26403));
  name_->setToolTip(LoadText(26411));
  size_->setToolTip(LoadText(26412));
  considerTags_->setText(LoadText(26213));
  considerTags_->setToolTip(LoadText(26422));
  // A tag row's check box and its input share one tooltip, text 26416+i.
  const std::array<TagField, 6> fields = tagFields();
  for (int i = 0; i < 6; ++i) {
    fields[i].check->setText(LoadText(26214 + i));
    fields[i].check->setToolTip(LoadText(26416 + i));
    fields[i].input->setToolTip(LoadText(26416 + i));
  }
  progress_->setText(LoadText(26209));
  progress_->setToolTip(LoadText(26404));
  foundCount_->setText(LoadText(26210));
  foundCount_->setToolTip(LoadText(26405));
  drives_->setToolTip(LoadText(26409));
  types_->setToolTip(LoadText(26410));
  ok_->setToolTip(LoadText(26413));
  cancel_->setToolTip(LoadText(26415));
  help_->setToolTip(LoadText(26414));
}

// Drive entries and their check states are taken row by row, so driveEntries and driveSelected
// always have equal length.
SearchForm MusicSearchDialog::form() const {
  SearchForm form;
  for (int i = 0; i < drives_->count(); ++i) {
    form.driveEntries << drives_->item(i)->text();
    form.driveSelected.push_back(Checked(drives_, i));
  }
  // Rows 0 and 1 of the types list are read as MP3 and WAV, so SearchFileTypes must give at least
  // two entries in that order.
  form.mp3 = Checked(types_, 0);
  form.wav = Checked(types_, 1);
  form.name = name_->text();
  form.size = size_->text();
  form.considerTags = considerTags_->isChecked();
  form.matchTitle = titleCheck_->isChecked();
  form.matchArtist = artistCheck_->isChecked();
  form.matchAlbum = albumCheck_->isChecked();
  form.matchYear = yearCheck_->isChecked();
  form.matchComment = commentCheck_->isChecked();
  form.matchGenre = genreCheck_->isChecked();
  form.title = titleEdit_->text();
  form.artist = artistEdit_->text();
  form.album = albumEdit_->text();
  form.year = yearEdit_->text();
  form.comment = commentEdit_->text();
  form.genre = genre_->currentIndex();
  return form;
}

void MusicSearchDialog::setForm(const SearchForm& form) {
  for (int i = 0; i < drives_->count(); ++i) {
    // A stored selection shorter than the list leaves the extra rows unchecked: with three drives
    // and driveSelected {true}, only row 0 is checked.
    const bool on = size_t(i) < form.driveSelected.size() && form.driveSelected[size_t(i)];
    drives_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  types_->item(0)->setCheckState(form.mp3 ? Qt::Checked : Qt::Unchecked);
  types_->item(1)->setCheckState(form.wav ? Qt::Checked : Qt::Unchecked);
  // The select-all box for types is checked only when both type rows are.
  allTypes_->setChecked(form.mp3 && form.wav);
  name_->setText(form.name);
  size_->setText(form.size);
  titleCheck_->setChecked(form.matchTitle);
  artistCheck_->setChecked(form.matchArtist);
  albumCheck_->setChecked(form.matchAlbum);
  yearCheck_->setChecked(form.matchYear);
  commentCheck_->setChecked(form.matchComment);
  genreCheck_->setChecked(form.matchGenre);
  titleEdit_->setText(form.title);
  artistEdit_->setText(form.artist);
  albumEdit_->setText(form.album);
  yearEdit_->setText(form.year);
  commentEdit_->setText(form.comment);
  genre_->setCurrentIndex(form.genre);
  // considerTags comes last and updateTagInputs is called directly, because setChecked emits
  // toggled only on a change, so a restored state equal to the current one would otherwise leave
  // the enabled states untouched.
  considerTags_->setChecked(form.considerTags);
  updateTagInputs();
}

void MusicSearchDialog::updateTagInputs() {
  // A check box is enabled while tag matching is on; its input only when that check box is checked
  // as well. With tag matching on and only yearCheck_ checked, all six check boxes are enabled but
  // only the year box is.
  const bool on = considerTags_->isChecked();
  for (const TagField& field : tagFields()) {
    field.check->setEnabled(on);
    field.input->setEnabled(on && field.check->isChecked());
  }
}

std::array<MusicSearchDialog::TagField, 6> MusicSearchDialog::tagFields() const {
  return {{{titleCheck_, titleEdit_},
           {artistCheck_, artistEdit_},
           {albumCheck_, albumEdit_},
           {yearCheck_, yearEdit_},
           {commentCheck_, commentEdit_},
           {genreCheck_, genre_}}};
}

// Only drives, types, name, size and the two select-all boxes are locked during a search; the tag
// fields stay as they are.
void MusicSearchDialog::setInputsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{drives_, types_, name_, size_, allDrives_, allTypes_})
    w->setEnabled(enabled);
}

void MusicSearchDialog::startSearch() {
  // The guard is needed because the progress callback runs events during RunSearch, so another
  // Return or OK press can arrive while a search is running.
  if (searching_ || !ok_->isEnabled()) return;
  ok_->setEnabled(false);
  const SearchForm form = this->form();
  // abort_ is cleared before each search, so an earlier cancel cannot stop this one.
  abort_ = false;
  searching_ = true;
  setInputsEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  SearchProgress progress;
  // Called once per folder: it shows the folder, then handles pending events.
  progress.folder = [this](const QString& folder) {
    progress_->setText(folder);
    QCoreApplication::processEvents();  // where a click on cancel or Esc arrives
  };
  progress.found = [this](int count) { foundCount_->setText(QString::number(count)); };
  // RunSearch runs on this thread until it returns; abort_ is handed to it so that cancelOrAbort
  // and closeEvent can set it while it runs.
  const SearchOutcome outcome = RunSearch(form, abort_, progress, MessageBoxTagErrorReporter());
  QApplication::restoreOverrideCursor();
  setInputsEnabled(true);
  searching_ = false;
  // Any outcome other than the files-found or nothing-found texts is shown and ends here, with no
  // signal, the window left open and the progress label unchanged.
  if (outcome.messageText != kSearchFilesFoundText && outcome.messageText != kSearchNothingFoundText) {
    ShowMessage(outcome.message, kStyleOkOnly, LoadText(0));
    ok_->setEnabled(true);
    return;
  }
  ShowMessage(outcome.message, kStyleOkOnly, LoadText(0));
  ok_->setEnabled(true);
  progress_->setText(LoadText(26209));
  // handOver decides between handing the found paths to the owner and closing with the criteria
  // saved, or staying open after nothingFound.
  if (outcome.handOver) {
    emit resultsReady(outcome.found);
    closeWithSettings();
  } else {
    emit nothingFound();
  }
}

void MusicSearchDialog::cancelOrAbort() {
  if (searching_) {
    abort_ = true;
    return;
  }
  // Outside a search, cancelling still saves the current criteria before the window closes.
  emit cancelled();
  closeWithSettings();
}

void MusicSearchDialog::closeWithSettings() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The form is stored into the search settings and the settings are written before accept closes
  // the dialog.
  StoreSearchForm(form(), Settings().search);
  SaveSettings();
  QApplication::restoreOverrideCursor();
  accept();
}

void MusicSearchDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F1:
      emit helpRequested();
      return;
    case Qt::Key_Escape:
      cancelOrAbort();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A held key repeats; only its first press starts a search.
      if (!event->isAutoRepeat()) startSearch();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

bool MusicSearchDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == name_ || watched == size_)) {
    auto* box = static_cast<QLineEdit*>(watched);
    // Deferred to the next pass of the event loop, so the selection comes after the box's own
    // focus and mouse handling, which would otherwise replace it with a cursor position.
    QTimer::singleShot(0, box, &QLineEdit::selectAll);
  }
  if (watched == size_ && event->type() == QEvent::KeyPress) {
    // Typing takes digits only; pasting takes any text (checked when the search starts).
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    // Ctrl or Alt combinations, empty texts and control characters such as Backspace pass through;
    // a printable non-digit is swallowed.
    if (!command && !text.isEmpty() && text[0].isPrint() && !text[0].isDigit()) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void MusicSearchDialog::closeEvent(QCloseEvent* event) {
  // A close during a search is refused and becomes an abort request; the window can be closed once
  // startSearch has returned.
  if (searching_) {
    abort_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Presses and moves on the dialog's own surface are handed to dragger_.
void MusicSearchDialog::mousePressEvent(QMouseEvent* event) { dragger_.press(event); }

void MusicSearchDialog::mouseMoveEvent(QMouseEvent* event) { dragger_.move(event); }

}  // namespace velmora

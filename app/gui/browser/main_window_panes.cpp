// The main window's panes: folders, drives, listings, the active entry, the search view,
// the file commands and the one entry of a conversion.
#include "gui/browser/main_window.h"

#include "core/browser/drives.h"
#include "core/browser/paths.h"
#include "core/convert/batch_conversion.h"
#include "core/convert/mp3codec_encoder.h"
#include "core/frame/log.h"
#include "core/frame/program_paths.h"
#include "core/frame/texts.h"
#include "gui/browser/folder_chooser_dialog.h"
#include "gui/browser/playback.h"
#include "gui/controls/graphic_button.h"
#include "gui/convert/conversion_glue.h"
#include "gui/convert/conversion_progress_dialog.h"
#include "gui/frame/help.h"
#include "gui/frame/message_dialog.h"
#include "gui/properties/properties_dialog.h"
#include "gui/search/music_search_dialog.h"
#include "gui/frame/window_layout.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QThread>

namespace velmora {
namespace {

// True only for an existing regular file; a folder or a missing path gives false.
bool IsFile(const QString& path) { return QFileInfo(path).isFile(); }

// Every plain notice in this file goes through here: the text in the ok style, with text 0 as the
// caption.
void ShowOk(const QString& text) { ShowMessage(text, kStyleOk, LoadText(0)); }

// The main window as the batch conversion sees it.
class WindowPort : public ConversionWindow {
 public:
  // Hands BatchConversion the window's state and actions; each call of SelectedSourcePaths runs
  // the `selected` callback anew, so it reads the selection as it is at that moment, not as it was
  // when the port was built.
  WindowPort(MainWindow* w, QTimer* rescan, std::function<QStringList()> selected)
      : w_(w), rescan_(rescan), selected_(std::move(selected)) {}
  // The target folder as PaneCommands holds it (captureFolders sets it on each file list press),
  // as against TargetPaneFolder, which reads the folder the target pane shows now.
  QString CapturedTargetFolder() const override { return w_->commands().targetFolder(); }
  QString TargetPaneFolder() const override { return w_->pane(kTargetPane).folder(); }
  QStringList SelectedSourcePaths() const override { return selected_(); }
  bool IsPlaying() const override { return w_->playback().isPlaying(); }
  // Goes through MainWindow::stop, the same path as the window's own stop command.
  void StopPlayback() override { w_->stop(); }
  // Pauses or resumes the window's rescan timer, whose ticks relist the panes.
  void SetRescanTimer(bool on) override {
    if (on) rescan_->start();
    else rescan_->stop();
  }
  // Only Hourglass gives the wait cursor; any other value shows the arrow.
  void SetPointer(ConversionPointer pointer) override {
    w_->setCursor(pointer == ConversionPointer::Hourglass ? Qt::WaitCursor : Qt::ArrowCursor);
  }
  void SetEnabled(bool enabled) override { w_->setEnabled(enabled); }
  void RefreshTargetPane() override { w_->refreshFiles(kTargetPane); }
  // Runs the pending Qt events of this thread so the window can repaint during a long step.
  void ProcessEvents() override { QApplication::processEvents(); }

 private:
  MainWindow* w_;
  QTimer* rescan_;
  std::function<QStringList()> selected_;
};

// The chooser talks through the shared request object that ChooserRequest returns: the fields are
// filled in, the dialog runs modally, and the answer is copied back out of that same object. The
// pattern is cleared so no filter from an earlier use carries over.
FileChoice ChooseWithDialog(QWidget* owner, int mode, const QString& startFolder,
                            const QString& fileName) {
  FileChooserRequest& request = ChooserRequest();
  request.mode = mode;
  request.startFolder = startFolder;
  request.fileName = fileName;
  request.pattern.clear();
  FolderChooserDialog dialog(request, owner);
  // A question of the run: over every window, the progress window included.
  PlaceAboveEveryWindow(&dialog);
  // Blocks until the dialog closes; the request fields read next are only meaningful after that.
  dialog.exec();
  FileChoice choice;
  choice.cancelled = request.cancelled;
  choice.fullPath = request.fullPath;
  choice.chosenFolder = request.chosenFolder;
  return choice;
}

}  // namespace

// ---- the active entry ----

QString MainWindow::activeFileName() {
  WriteLog(QStringLiteral("GetActiveFileName"), QStringLiteral("BoxIndex->%1").arg(activePane_));
  QListWidget* list = fileLists_[activePane_];
  QString result;
  // Search results already are full paths, so the text is used as is; in the folder view the pane
  // folder is put in front. The folder ends in a slash because showFolder stores it that way.
  if (activePane_ == kSourcePane && sourceView_ == SourceView::SearchResults) {
    result = list->currentItem() ? list->currentItem()->text() : QString();
  } else {
    // With no current row, the first row becomes current without changing the selection
    // (NoUpdate). A list with entries therefore yields a file name, while an empty list yields the
    // bare folder.
    if (list->count() > 0 && list->currentRow() < 0)
      list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    result = panes_[activePane_].folder() + (list->currentItem() ? list->currentItem()->text() : QString());
  }
  WriteLog(QStringLiteral("GetActiveFileName"), result);
  return result;
}

bool MainWindow::fileAvailable() {
  WriteLog(QStringLiteral("FileAvailable"), QStringLiteral("Getting active filename"));
  activeFile_ = activeFileName();
  WriteLog(QStringLiteral("FileAvailable"), QStringLiteral("Result sFileName=") + activeFile_);
  // A result ending in a slash (an empty list, or no current item) has an empty last section, e.g.
  // "/music/" gives "". It counts as not available, and no message is shown.
  if (activeFile_.section(u'/', -1).trimmed().isEmpty()) return false;
  if (IsFile(activeFile_)) {
    WriteLog(QStringLiteral("FileAvailable"), QStringLiteral("exist active sel. file:") + activeFile_);
    return true;
  }
  // The entry was listed but no longer exists on disk: the user is told, and the result is false.
  ShowOk(LoadText(25015) + u'\n' + activeFile_ + LoadText(25016));
  return false;
}

void MainWindow::onFileListPressed(int index, Qt::MouseButton button, const QPoint& pos) {
  QListWidget* list = fileLists_[index];
  const QList<QListWidgetItem*> sel = list->selectedItems();
  // The tooltip shows the entry's text when exactly one entry is selected, else a per-pane text
  // whose id is offset by the pane index (0 or 1).
  list->setToolTip(sel.size() == 1 ? sel.first()->text() : LoadText(25412 + index));
  // The row is stored in the pane only when the list has entries; an empty list leaves the saved
  // row as it was.
  if (list->count() > 0) panes_[index].setSavedRow(list->currentRow());
  activePane_ = index;
  // The pane the user chose is also the one a pending rescan returns to; otherwise the
  // pane remembered when a dialog took the focus would win over this press.
  rememberedPane_ = index;
  markActivePane();
  WriteLog(QStringLiteral("FileBox_MouseDown"), QStringLiteral("Catch path :") + panes_[0].folder() +
                                                    QStringLiteral(" <-> ") + panes_[1].folder());
  // Both folders are captured on every press, left or right, before the button is checked.
  commands_->captureFolders(panes_[0].folder(), panes_[1].folder());
  if (button != Qt::RightButton) return;
  // indexAt gives -1 below the last entry; such a press counts as row 0 and is then clamped to the
  // last row.
  int row = list->indexAt(pos).row();
  if (row < 0) row = 0;
  WriteLog(QStringLiteral("FileBox_MouseDown"), QStringLiteral("Got new Index FileListBox:%1").arg(row));
  if (list->count() > 0) {
    // A row the previous right click selected is deselected again, so a right click selects its
    // row only until the next right click. Example: a right click on unselected row 3 sets
    // lastRightClick_ to 3; a right click on row 5 then deselects 3 and selects 5. If row 5 was
    // already selected, lastRightClick_ becomes -1 and row 5 stays selected after the next click.
    // The very first right click deselects nothing.
    if (lastRightClick_ >= 0 && lastRightClick_ < list->count()) {
      list->setCurrentRow(lastRightClick_, QItemSelectionModel::NoUpdate);
      if (!firstRightClick_) list->item(lastRightClick_)->setSelected(false);
    }
    firstRightClick_ = false;
    row = std::min(row, list->count() - 1);
    lastRightClick_ = list->item(row)->isSelected() ? -1 : row;
    list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    list->item(row)->setSelected(true);
  }
  // Play is offered only for an existing file that is not the one playing now.
  const bool available = fileAvailable();
  playAction_->setEnabled(available &&
                          !(playback_->isPlaying() && activeFile_ == playback_->playingFile()));
  WriteLog(QStringLiteral("FileBox_MouseDown"), QStringLiteral("Show poup:") + activeFile_);
  // The press position is in viewport coordinates and is mapped to the screen for the popup.
  fileMenu_->popup(list->viewport()->mapToGlobal(pos));
}

void MainWindow::selectAllFiles() {
  QListWidget* list = fileLists_[activePane_];
  // Keys pressed while the list is being selected are dropped, as they always were.
  keysStopped_ = true;
  list->selectAll();
  keysStopped_ = false;
  QApplication::processEvents();
}

// ---- folders, drives, listings ----

void MainWindow::refreshFiles(int index) {
  // Leaves the list untouched in three cases: the source pane shows search results, the pane's
  // drive list is hidden (as in the search view), or the folder is empty or gone.
  if (index == kSourcePane && sourceView_ == SourceView::SearchResults) return;
  if (driveLists_[index]->isHidden()) return;
  const FilePane& pane = panes_[index];
  if (pane.folder().isEmpty() || !QDir(pane.folder()).exists()) return;
  QListWidget* list = fileLists_[index];
  // The old selection and current entry go to relist by name; keptRows and currentRow in the
  // result are rows of the new listing.
  QStringList selected;
  for (const QListWidgetItem* item : list->selectedItems()) selected.append(item->text());
  const QString current = list->currentItem() ? list->currentItem()->text() : QString();
  const FilePane::Listing listing = pane.relist(selected, current);
  list->clear();
  list->addItems(listing.names);
  // The file operation's list for this pane (sources or targets) is cleared each time the pane is
  // relisted.
  if (index == kSourcePane) fileOperation_.clearSources();
  else fileOperation_.clearTargets();
  for (int row : listing.keptRows) list->item(row)->setSelected(true);
  if (list->count() > 0 && list->isVisible()) {
    list->setFocus();
    if (listing.currentRow >= 0) {
      list->setCurrentRow(listing.currentRow, QItemSelectionModel::NoUpdate);
      // When none of the old selection survived, the current row is selected too, so the current
      // entry does not stand unselected.
      if (listing.keptRows.isEmpty()) list->item(listing.currentRow)->setSelected(true);
    }
  }
  // Both lists are refitted, not just the relisted one.
  FitHorizontalExtent(fileLists_[0]);
  FitHorizontalExtent(fileLists_[1]);
}

bool MainWindow::showFolder(int index, const QString& rawFolder) {
  // Example: "/music//a/../b" becomes "/music/b/"; the trailing slash lets entry names be appended
  // directly.
  const QString folder = EnsureTrailingSlash(QDir::cleanPath(rawFolder));
  WriteLog(QStringLiteral("Diroctory_Change"), QStringLiteral("Index = %1").arg(index));
  const QString root = DriveOfPath(folder);
  // A folder with no drive part gives an empty root and skips this check. A root that is missing
  // stops with a message before the pane is touched.
  if (!root.isEmpty() && !DirectoryExists(root)) {
    velmora::ShowMessage(LoadText(182) + QStringLiteral(": ") + folder, kStyleOk, LoadText(183));
    return false;
  }
  // When the pane cannot open the folder, the lists and the pane stay as they were.
  if (!panes_[index].open(folder)) return false;
  WriteLog(QStringLiteral("Diroctory_Change"), QStringLiteral("Path = ") + folder);
  folderLists_[index]->clear();
  folderLists_[index]->addItems(panes_[index].subfolders());
  if (index == kSourcePane && sourceView_ == SourceView::SearchResults) {
    // A folder change in the source pane leaves the search view.
    sourceView_ = SourceView::Folder;
    setSearchGeometry(false);
    driveLists_[kSourcePane]->show();
  }
  showPanePath(index);
  selectDriveOf(index, folder);
  // Cleared first so refreshFiles finds no old selection or current entry to carry into the new
  // folder.
  fileLists_[index]->clear();
  refreshFiles(index);
  return true;
}

void MainWindow::changeDrive(int index, int entryIndex) {
  QComboBox* drives = driveLists_[index];
  // -1 or the entry already chosen leaves the combo box as it is.
  if (entryIndex >= 0 && entryIndex != drives->currentIndex()) drives->setCurrentIndex(entryIndex);
  setDriveTooltip(index);
  // The part of the entry text before the first tab is taken as the root path.
  const QString path = EnsureTrailingSlash(drives->currentText().section(u'\t', 0, 0));
  if (!DirectoryExists(path)) {
    // First failure: wait 500 ms and check once more. If the root is still missing, driveRetry_ is
    // set and the recursive call checks yet again. Its own failure then goes to the message
    // branch, so the recursion is at most one level deep.
    if (!driveRetry_) {
      // A drive just inserted (a CD closing, a stick being mounted) gets half a second to
      // come up before it counts as empty.
      QThread::msleep(500);
      if (!DirectoryExists(path)) {
        driveRetry_ = true;
        changeDrive(index, -1);
        return;
      }
    } else {
      // The drive's kind is looked up by root; with no match a default DriveInfo is used and only
      // the base text is shown.
      DriveInfo info;
      for (const DriveInfo& d : CurrentDriveInventory().Drives())
        if (d.root == path) info = d;
      QString text = LoadText(25003) + path + LoadText(25004);
      if (info.kind == DriveKind::Removable) {
        // A device path starting with /dev/fd picks the first of the two removable texts.
        const bool floppy = info.device.startsWith(QStringLiteral("/dev/fd"));
        text += u'\n' + LoadText(floppy ? 25006 : 25007);
      } else if (info.kind == DriveKind::CdRom) {
        text += u'\n' + LoadText(25005);
      }
      ShowOk(text);
      driveRetry_ = false;
      // The pane goes back to its last good folder if that still exists, else to the user's home
      // folder.
      const QString back = DirectoryExists(panes_[index].lastGoodFolder())
                               ? panes_[index].lastGoodFolder()
                               : UserHomeFolder();
      selectDriveOf(index, back);
      showFolder(index, back);
      setDriveTooltip(index);
      return;
    }
  }
  // Reset so the next failure again gets the half second wait.
  driveRetry_ = false;
  fileLists_[index]->clear();
  showFolder(index, path);
  QApplication::processEvents();
}

void MainWindow::setDriveTooltip(int index) {
  const QString root = driveLists_[index]->currentText().section(u'\t', 0, 0);
  driveLists_[index]->setToolTip(LoadText(25418 + index) + QStringLiteral(": ") + VolumeLabel(root));
}

void MainWindow::selectDriveOf(int index, const QString& folder) {
  const QString drive = DriveOfPath(folder);
  QComboBox* drives = driveLists_[index];
  // Matches the entry whose text is the drive root followed by a tab; the last match wins, and no
  // match leaves the selection unchanged.
  for (int i = 0; i < drives->count(); ++i)
    if (drives->itemText(i).startsWith(drive + u'\t')) drives->setCurrentIndex(i);
}

void MainWindow::rescanTick() {
  // The test hook, when set, replaces isActiveWindow.
  const bool foreground = isForeground_ ? isForeground_() : isActiveWindow();
  // While the window is in the background, every tick marks a rescan as pending and records the
  // active pane; the relisting waits until the window is in front again.
  if (!foreground) {
    rescanPending_ = true;
    rememberedPane_ = activePane_;
    return;
  }
  // In front with nothing pending: nothing to do.
  if (!rescanPending_) return;
  LockUpdates(this, true);
  activePane_ = rememberedPane_;
  markActivePane();
  // Target, then source, then the remembered pane once more. refreshFiles gives the focus to the
  // list it fills (when it is visible and has entries), so the last call leaves the focus in the
  // remembered pane.
  refreshFiles(kTargetPane);
  refreshFiles(kSourcePane);
  refreshFiles(rememberedPane_);
  rescanPending_ = false;
  LockUpdates(this, false);
}

// ---- search view ----

void MainWindow::setSearchGeometry(bool searchView) {
  // Slot 0 holds the folder view geometry, slot 1 the search view; a height of zero or less leaves
  // the list where it is.
  const int at = searchView ? 1 : 0;
  QListWidget* list = fileLists_[kSourcePane];
  if (listHeight_[at] <= 0) return;
  list->setGeometry(list->x(), listTop_[at], list->width(), listHeight_[at]);
  // Raised above its sibling widgets so the search list is drawn over them.
  if (searchView) list->raise();
}

void MainWindow::showSearchResults(const QStringList& paths) {
  QListWidget* list = fileLists_[kSourcePane];
  list->clear();
  list->addItems(paths);
  const bool searchView = !paths.isEmpty();
  sourceView_ = searchView ? SourceView::SearchResults : SourceView::Folder;
  setSearchGeometry(searchView);
  driveLists_[kSourcePane]->setHidden(searchView);
  showPanePath(kSourcePane);
  if (searchView) switchViewButton_->setEnabled(true);
  // An empty result (a search cancelled before it found anything) shows the folder again.
  else refreshFiles(kSourcePane);
}

void MainWindow::leaveSearchView() {
  if (sourceView_ == SourceView::SearchResults) toggleSearchResults();
}

// Leaving copies the shown results into savedSearch_ so the switch button can bring them back.
// Entering needs saved results; without them a message is shown.
void MainWindow::toggleSearchResults() {
  QListWidget* list = fileLists_[kSourcePane];
  if (sourceView_ == SourceView::SearchResults) {
    savedSearch_.clear();
    for (int i = 0; i < list->count(); ++i) savedSearch_.append(list->item(i)->text());
    setSearchGeometry(false);
    sourceView_ = SourceView::Folder;
    driveLists_[kSourcePane]->show();
    showPanePath(kSourcePane);
    refreshFiles(kSourcePane);
    return;
  }
  if (!savedSearch_.isEmpty()) {
    list->clear();
    sourceView_ = SourceView::SearchResults;
    list->addItems(savedSearch_);
    list->setFocus();
    setSearchGeometry(true);
    driveLists_[kSourcePane]->hide();
    showPanePath(kSourcePane);
  } else {
    // The window is disabled while the message is up and enabled again afterwards.
    setEnabled(false);
    ShowOk(LoadText(25141));
    setEnabled(true);
  }
}

void MainWindow::searchButtonPressed() {
  // The music search is modal: Qt blocks this window while it is up. Its results enter
  // the source pane's search view.
  rescanTimer_.stop();
  {
    MusicSearchDialog search(this);
    connect(&search, &MusicSearchDialog::HelpRequested, this, [] { ShowHelp(); });
    connect(&search, &MusicSearchDialog::ResultsReady, this, [this](const QStringList& paths) {
      showSearchResults(paths);
      FitHorizontalExtent(fileLists_[0]);
      FitHorizontalExtent(fileLists_[1]);
    });
    connect(&search, &MusicSearchDialog::NothingFound, this, [this] {
      switchViewButton_->setEnabled(false);
      leaveSearchView();
    });
    // Closed without a search: the folder is shown; the switch button brings the last
    // results back.
    connect(&search, &MusicSearchDialog::Cancelled, this, &MainWindow::leaveSearchView);
    search.exec();
  }
  rescanTimer_.start();
  // After the dialog, the search geometry applies only if the search view actually shows entries.
  const bool searchView =
      sourceView_ == SourceView::SearchResults && fileLists_[kSourcePane]->count() > 0;
  setSearchGeometry(searchView);
  if (searchView) switchViewButton_->setEnabled(true);
}

void MainWindow::showProperties() {
  // The active file when one entry is selected, else the first selected entry; one
  // properties window at a time, shown again for another file while it is open.
  QListWidget* list = fileLists_[activePane_];
  const QList<QListWidgetItem*> selected = list->selectedItems();
  // Nothing selected: no properties window.
  if (selected.isEmpty()) return;
  QString path = activeFileName();
  if (selected.size() > 1) {
    QListWidgetItem* first = selected.first();
    // The scan picks the selected entry with the lowest row, since selectedItems does not promise
    // row order.
    for (QListWidgetItem* item : selected)
      if (list->row(item) < list->row(first)) first = item;
    path = activePane_ == kSourcePane && sourceView_ == SourceView::SearchResults
               ? first->text()
               : panes_[activePane_].folder() + first->text();
  }
  // The dialog is a child of this window, so findChild finds one already open; it is created once
  // and reused for each file.
  PropertiesDialog* properties = findChild<PropertiesDialog*>();
  if (!properties) {
    properties = new PropertiesDialog(this);
    connect(properties, &PropertiesDialog::HelpRequested, this, [] { ShowHelp(); });
  }
  properties->ShowFile(path);
  properties->show();
  properties->raise();
}

// ---- playback ----

void MainWindow::play() {
  const QString file = activeFileName();
  // activeFileName runs first; on an empty list it gives the bare folder and nothing is played.
  if (fileLists_[activePane_]->count() == 0) return;
  playback_->play(file);
}

void MainWindow::stop() { playback_->stop(); }

// ---- file commands ----

PaneSelection MainWindow::selectionOf(int pane) const {
  PaneSelection selection;
  selection.pane = pane;
  // Full paths only for the source pane in the search view; entries are collected in row order.
  selection.fullPaths = pane == kSourcePane && sourceView_ == SourceView::SearchResults;
  const QListWidget* list = fileLists_[pane];
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->isSelected()) selection.entries.append(list->item(row)->text());
  return selection;
}

void MainWindow::copySelection() { commands_->copy(selectionOf(activePane_)); }

void MainWindow::cutSelection() {
  commands_->cut(selectionOf(activePane_), panes_[activePane_].folder());
}

void MainWindow::paste() { commands_->paste(); }

void MainWindow::copySelectionToTarget() {
  commands_->copyToTarget(selectionOf(kSourcePane), panes_[0].folder(), panes_[1].folder());
}

void MainWindow::deleteSelection() {
  commands_->deleteSelection(activePane_, selectionOf(kTargetPane), panes_[0].folder(),
                             panes_[1].folder());
}

// The PaneCommandsWindow callbacks route to the window's own message, playback and refresh code.
void MainWindow::ShowMessage(const QString& text) { ShowOk(text); }
bool MainWindow::IsPlaying() const { return playback_->isPlaying(); }
void MainWindow::StopPlayback() { stop(); }
void MainWindow::RefreshPane(int pane) { refreshFiles(pane); }

// All entries, selected or not, in row order.
QStringList MainWindow::PaneEntries(int pane) const {
  QStringList entries;
  const QListWidget* list = fileLists_[pane];
  for (int row = 0; row < list->count(); ++row) entries.append(list->item(row)->text());
  return entries;
}

// Leaves exactly the given row selected; a row out of range clears the selection. The current row
// is not changed.
void MainWindow::SelectOnly(int pane, int row) {
  QListWidget* list = fileLists_[pane];
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(i == row);
}

// ---- conversion ----

void MainWindow::startConversion(const QStringList& dropped) {
  if (dropped.isEmpty()) fileLists_[kSourcePane]->setFocus();
  dropList_ = dropped;
  // The selection is read from the active pane at the time of the call, with its folder in front
  // unless the entries are full paths.
  WindowPort window(this, &rescanTimer_, [this] {
    QStringList paths;
    const PaneSelection selection = selectionOf(activePane_);
    for (const QString& entry : selection.entries)
      paths.append(selection.fullPaths ? entry : panes_[activePane_].folder() + entry);
    return paths;
  });
  // Every file or folder question of the run is asked through ChooseWithDialog.
  MessageBoxDialogs dialogs([this](int mode, const QString& folder, const QString& name) {
    return ChooseWithDialog(this, mode, folder, name);
  });
  ConversionProgressDialog progress(this);
  // The quality and tag dialogs are reached through the accessors, called only when the run asks
  // for them.
  DialogChoices choices([this] { return qualityDialog(); }, [this] { return tagEditor(); });
  Mp3CodecEncoder encoder;
  // Every part handed to the run is a local of this function and ends when the function returns.
  BatchConversion run({&window, &dialogs, &progress, &choices, &encoder});
  // No dropped files: the run works on the selection; otherwise it converts the dropped files.
  if (dropped.isEmpty()) run.Run();
  else run.ConvertDropped(dropped);
}

}  // namespace velmora

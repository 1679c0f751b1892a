/*
 * Keeps the file browser's pane state and makes its folder, drive, rescan and search-view
 * decisions, returning outcomes and messages that the window shows and acts on.
 */
#include "core/browser/browser_session.h"

#include "core/browser/drives.h"
#include "core/browser/paths.h"
#include "core/shell/program_paths.h"
#include "core/shell/texts.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

// The first pane lists *.wav files and the second *.mp3 files.
BrowserSession::BrowserSession()
    : panes_{FilePane(QStringLiteral("*.wav")), FilePane(QStringLiteral("*.mp3"))} {}

void BrowserSession::pressFileList(int index, int entryCount, int currentRow) {
  // A row is saved only when the list has entries, so pressing an empty list leaves the earlier
  // saved row in place.
  if (entryCount > 0) panes_[index].setSavedRow(currentRow);
  activePane_ = index;
  // The pane the user chose is also the one a pending rescan returns to; otherwise the
  // pane remembered when a dialog took the focus would win over this press.
  rememberedPane_ = index;
}

bool BrowserSession::listsFullPaths(int index) const {
  return index == kSourcePane && showsSearchResults();
}

// A folder entry is joined straight to the folder, which openFolder always hands on with a
// trailing slash.
QString BrowserSession::entryPath(int index, const QString& entry) const {
  return listsFullPaths(index) ? entry : panes_[index].folder() + entry;
}

PaneSelection BrowserSession::selection(int index, const QStringList& selectedEntries) const {
  return PaneSelection{index, selectedEntries, listsFullPaths(index)};
}

QStringList BrowserSession::selectedPaths(int index, const QStringList& selectedEntries) const {
  QStringList paths;
  for (const QString& entry : selectedEntries) paths.append(entryPath(index, entry));
  return paths;
}

// The path is stored whatever the result, so vanishedMessage names the file that was checked. A
// path whose last part is blank, such as one ending in "/", gives NoEntry.
BrowserSession::Availability BrowserSession::checkAvailable(const QString& path) {
  activeFile_ = path;
  if (path.section(u'/', -1).trimmed().isEmpty()) return Availability::NoEntry;
  return QFileInfo(path).isFile() ? Availability::Available : Availability::Vanished;
}

QString BrowserSession::vanishedMessage() const {
  return LoadText(25015) + u'\n' + activeFile_ + LoadText(25016);
}

bool BrowserSession::mayRelist(int index) const {
  if (listsFullPaths(index)) return false;
  const QString& folder = panes_[index].folder();
  return !folder.isEmpty() && QDir(folder).exists();
}

// The drive check runs only when DriveOfPath finds a drive. If the pane cannot open the folder,
// the outcome stays NotAFolder and no message is set.
BrowserSession::FolderChange BrowserSession::openFolder(int index, const QString& rawFolder) {
  FolderChange change;
  change.folder = EnsureTrailingSlash(QDir::cleanPath(rawFolder));
  const QString root = DriveOfPath(change.folder);
  if (!root.isEmpty() && !DirectoryExists(root)) {
    change.outcome = FolderChange::DriveMissing;
    change.message = LoadText(182) + QStringLiteral(": ") + change.folder;
    change.title = LoadText(183);
    return change;
  }
  if (!panes_[index].open(change.folder)) return change;
  change.outcome = FolderChange::Opened;
  if (listsFullPaths(index)) {
    sourceView_ = SourceView::Folder;
    change.leftSearchView = true;
  }
  return change;
}

BrowserSession::DriveChange BrowserSession::changeDrive(int index, const QString& driveEntry) {
  DriveChange change;
  const QString root = EnsureTrailingSlash(RootOfDriveEntry(driveEntry));
  if (!DirectoryExists(root)) {
    // driveRetry_ is true only while the wait callback runs, so the callback can see
    // driveRetryPending.
    driveRetry_ = true;
    if (driveWait_) driveWait_();
    driveRetry_ = false;
  }
  if (DirectoryExists(root)) {
    change.ready = true;
    change.folder = root;
    return change;
  }
  change.message = DriveNotReadyMessage(root, kBrowserDriveTexts);
  const QString& lastGood = panes_[index].lastGoodFolder();
  change.folder = DirectoryExists(lastGood) ? lastGood : UserHomeFolder();
  return change;
}

// Each background tick overwrites rememberedPane_, so the pane active at the last background tick
// is the one restored.
std::vector<int> BrowserSession::rescanTick(bool foreground) {
  if (!foreground) {
    rescanPending_ = true;
    rememberedPane_ = activePane_;
    return {};
  }
  if (!rescanPending_) return {};
  rescanPending_ = false;
  activePane_ = rememberedPane_;
  // The remembered pane appears twice when it is the target or the source, so it is re-read last.
  return {kTargetPane, kSourcePane, rememberedPane_};
}

void BrowserSession::enterSearchResults(const QStringList& paths) {
  sourceView_ = paths.isEmpty() ? SourceView::Folder : SourceView::SearchResults;
}

BrowserSession::Toggle BrowserSession::toggleSearchView(const QStringList& listedResults) {
  if (showsSearchResults()) {
    savedSearch_ = listedResults;
    sourceView_ = SourceView::Folder;
    return Toggle::ShowFolder;
  }
  if (savedSearch_.isEmpty()) return Toggle::NothingToShow;
  sourceView_ = SourceView::SearchResults;
  return Toggle::ShowSavedResults;
}

}  // namespace velmora

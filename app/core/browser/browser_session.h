// The file browser's state and rules without a window: the two panes, which of them is
// active, whether the source pane shows its folder or search results, the pane a rescan
// returns to, the files dropped for a conversion, and what a folder or drive change does
// (including the second look at a drive that is not ready yet). The main window keeps its
// lists in step with this class and shows the messages it hands back.
#pragma once

#include "core/browser/file_pane.h"
#include "core/browser/pane_commands.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace velmora {

class BrowserSession {
 public:
  BrowserSession();

  const FilePane& pane(int index) const { return panes_[index]; }

  // ---- the active pane ----
  // The pane whose file list was pressed last (Tag, Delete and Ctrl+A act on it).
  int activePane() const { return activePane_; }
  // A press in a pane's file list: it becomes the active pane and the one a pending rescan
  // returns to; a list with entries keeps `currentRow` as the row the pane returns to.
  void pressFileList(int index, int entryCount, int currentRow);
  // The window lost the focus (a dialog, another program): a rescan returns to this pane.
  void windowDeactivated() { rememberedPane_ = activePane_; }

  // ---- entries ----
  // True when the pane's entries are full paths (the source pane's search results).
  bool listsFullPaths(int index) const;
  // An entry of the pane as a full path.
  QString entryPath(int index, const QString& entry) const;
  // The selected entries of a pane as the file commands take them.
  PaneSelection selection(int index, const QStringList& selectedEntries) const;
  // The selected entries as full paths (the files a conversion takes).
  QStringList selectedPaths(int index, const QStringList& selectedEntries) const;

  // What the last availability check found: the active file as a full path.
  enum class Availability { Available, NoEntry, Vanished };
  Availability checkAvailable(const QString& path);
  const QString& activeFile() const { return activeFile_; }
  // The message for a file that vanished since it was listed.
  QString vanishedMessage() const;

  // ---- folders and drives ----
  // True when the pane's list is to be re-read from its folder: not for search results,
  // not while the pane has no folder or its folder is gone.
  bool mayRelist(int index) const;

  struct FolderChange {
    enum Outcome { Opened, DriveMissing, NotAFolder } outcome = NotAFolder;
    QString folder;           // cleaned, with "/"
    bool leftSearchView = false;
    QString message, title;   // DriveMissing: what to tell the user
  };
  // Opens `folder` in the pane. A folder change in the source pane leaves its search view.
  FolderChange openFolder(int index, const QString& folder);

  struct DriveChange {
    bool ready = false;
    QString folder;   // ready: the drive's root; otherwise the folder to return to
    QString message;  // not ready: what to tell the user
  };
  // The drive of a drive list entry chosen for the pane. A drive that is not there is
  // given a moment (a disc closing, a stick being mounted) and looked at once more;
  // still missing, the pane returns to its last good folder (or the user's home folder).
  DriveChange changeDrive(int index, const QString& driveEntry);
  // True while the second look at a drive is pending.
  bool driveRetryPending() const { return driveRetry_; }
  // What "a moment" is; the window sleeps, tests count or mount the drive meanwhile.
  void setDriveWait(std::function<void()> wait) { driveWait_ = std::move(wait); }

  // ---- rescans ----
  // One tick of the rescan timer. In the background the tick only marks a rescan pending
  // and remembers the active pane; back in the foreground it answers the panes to re-read,
  // in order (target, source, then the remembered pane again), and makes the remembered
  // pane active. Nothing pending: no panes.
  std::vector<int> rescanTick(bool foreground);
  bool rescanPending() const { return rescanPending_; }

  // ---- the search view ----
  SourceView sourceView() const { return sourceView_; }
  bool showsSearchResults() const { return sourceView_ == SourceView::SearchResults; }
  // Results handed over by the search: the view shows them, or the folder when there are
  // none.
  void enterSearchResults(const QStringList& paths);
  enum class Toggle { ShowFolder, ShowSavedResults, NothingToShow };
  // The switch button: from the results to the folder (the results listed now are kept),
  // or back to the kept results.
  Toggle toggleSearchView(const QStringList& listedResults);
  const QStringList& savedSearch() const { return savedSearch_; }

  // ---- the conversion ----
  // Files dropped onto the target list for the running conversion (empty: the button).
  void setDroppedFiles(const QStringList& files) { dropList_ = files; }
  const QStringList& droppedFiles() const { return dropList_; }

 private:
  std::array<FilePane, 2> panes_;
  int activePane_ = kSourcePane;
  int rememberedPane_ = kSourcePane;
  SourceView sourceView_ = SourceView::Folder;
  QStringList savedSearch_;
  QString activeFile_;
  QStringList dropList_;
  bool rescanPending_ = false;
  bool driveRetry_ = false;
  std::function<void()> driveWait_;
};

}  // namespace velmora

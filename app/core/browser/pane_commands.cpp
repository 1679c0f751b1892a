/*
 * Turns the pane commands into FileOperation jobs. buffer fills the operation's source list from a
 * selection, and copy or cut set whether the next paste copies or moves. paste then runs the job
 * into targetFolder_, clears it, refreshes both panes and selects the first pasted entry.
 * sourceFolder_ and targetFolder_ are shared state set by captureFolders, cut, copyToTarget and
 * deleteSelection, and paste reads them, so they must be set before it runs.
 */
#include "core/browser/pane_commands.h"

#include "core/browser/drives.h"
#include "core/browser/paths.h"
#include "core/shell/texts.h"

namespace velmora {

PaneCommands::PaneCommands(FileOperation& operation, PaneCommandsWindow& window)
    : operation_(operation), window_(window) {}

void PaneCommands::captureFolders(const QString& sourceFolder, const QString& targetFolder) {
  sourceFolder_ = sourceFolder;
  targetFolder_ = targetFolder;
}

void PaneCommands::buffer(const PaneSelection& selection) {
  operation_.clearSources();
  firstBuffered_.clear();
  QString folder;
  // Pane 1 entries take the target folder as prefix, and pane 0 names take the source folder; full
  // paths from search results keep an empty prefix. For example, "/music" and "a.wav" give
  // "/music/a.wav".
  if (selection.pane == 1) folder = EnsureTrailingSlash(targetFolder_);
  else if (!selection.fullPaths) folder = EnsureTrailingSlash(sourceFolder_);
  for (const QString& entry : selection.entries) {
    if (firstBuffered_.isEmpty()) firstBuffered_ = entry;
    operation_.addSource(folder + entry);
  }
}

void PaneCommands::copy(const PaneSelection& selection) {
  buffer(selection);
  cutMode_ = false;
}

void PaneCommands::cut(const PaneSelection& selection, const QString& paneFolder) {
  if (window_.isPlaying()) window_.stopPlayback();
  sourceFolder_ = EnsureTrailingSlash(paneFolder);
  buffer(selection);
  cutMode_ = true;
}

void PaneCommands::paste() {
  if (IsCdRomPath(targetFolder_.trimmed())) {
    window_.showMessage(LoadText(25000));
    return;
  }
  // Both sides get a trailing slash first, so "/music" and "/music/" count as the same folder.
  if (EnsureTrailingSlash(sourceFolder_) == EnsureTrailingSlash(targetFolder_)) {
    window_.showMessage(LoadText(25037) + u'\n' + LoadText(25038));
    return;
  }
  // The checks above run even with nothing buffered. Every completed paste clears the sources, so
  // a second paste without a new copy or cut stops here.
  if (operation_.sourceCount() == 0) return;
  operation_.addTarget(targetFolder_);
  if (cutMode_) {
    operation_.setAllowUndo(true);
    operation_.moveFiles();
    cutMode_ = false;
  } else {
    operation_.copyFiles();
  }
  operation_.clearTargets();
  operation_.clearSources();
  window_.refreshPane(0);
  window_.refreshPane(1);
  window_.selectOnly(1, rowAfterPaste(window_.paneEntries(1), firstBuffered_));
}

void PaneCommands::copyToTarget(const PaneSelection& source, const QString& sourcePaneFolder,
                                const QString& targetPaneFolder) {
  sourceFolder_ = EnsureTrailingSlash(sourcePaneFolder);
  targetFolder_ = EnsureTrailingSlash(targetPaneFolder);
  cutMode_ = false;
  buffer(source);
  paste();
}

void PaneCommands::deleteSelection(int activePane, const PaneSelection& target,
                                   const QString& sourcePaneFolder,
                                   const QString& targetPaneFolder) {
  if (activePane != 1) return;
  if (window_.isPlaying()) window_.stopPlayback();
  sourceFolder_ = EnsureTrailingSlash(sourcePaneFolder);
  targetFolder_ = EnsureTrailingSlash(targetPaneFolder);
  buffer(target);
  if (operation_.sourceCount() == 0) return;
  operation_.setAllowUndo(true);
  operation_.deleteFiles();
  operation_.clearTargets();
  operation_.clearSources();
  window_.refreshPane(1);
}

int PaneCommands::rowAfterPaste(const QStringList& entries, const QString& firstBuffered) {
  const QString first = firstBuffered.toUpper();
  if (first.isEmpty()) return -1;
  for (int row = 0; row < entries.size(); ++row)
    if (first.contains(entries[row].toUpper())) return row;
  return -1;
}

}  // namespace velmora

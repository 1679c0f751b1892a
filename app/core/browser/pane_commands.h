// The file commands of the two panes: copy, cut, paste, copy to the target and delete,
// with their rules (nothing is pasted onto a CD-ROM or into the folder it came from; only
// the target pane deletes, and to the trash), over a FileOperation. Plain logic: the
// window reaches it with the panes' selections and answers through PaneCommandsWindow.
#pragma once

#include "core/browser/file_operation.h"

#include <QString>
#include <QStringList>

namespace velmora {

// What the commands need from the window.
class PaneCommandsWindow {
 public:
  virtual ~PaneCommandsWindow() = default;
  // The application's message box (OK only, titled with the program name).
  virtual void showMessage(const QString& text) = 0;
  virtual bool isPlaying() const = 0;
  virtual void stopPlayback() = 0;
  // Re-reads a pane (a source pane showing search results stays as it is).
  virtual void refreshPane(int pane) = 0;
  // The entries a pane lists now, in order.
  virtual QStringList paneEntries(int pane) const = 0;
  // Selects exactly `row` of the pane (-1: nothing).
  virtual void selectOnly(int pane, int row) = 0;
};

// The selected entries of one pane: names in a folder, or full paths in search results.
struct PaneSelection {
  int pane = 0;
  QStringList entries;
  bool fullPaths = false;
};

class PaneCommands {
 public:
  PaneCommands(FileOperation& operation, PaneCommandsWindow& window);

  // The panes' folders as they were at the last mouse press in a file list: the paste
  // goes into that target folder.
  void captureFolders(const QString& sourceFolder, const QString& targetFolder);
  const QString& sourceFolder() const { return sourceFolder_; }
  const QString& targetFolder() const { return targetFolder_; }

  // Ctrl+C: remembers the selection for a paste.
  void copy(const PaneSelection& selection);
  // Ctrl+X: as copy, but the paste moves; `paneFolder` is the folder of the pane cut from.
  void cut(const PaneSelection& selection, const QString& paneFolder);
  // Ctrl+V: copies (or moves) the remembered files into the captured target folder.
  void paste();
  // F5: the source pane's selection copied into the target pane's folder.
  void copyToTarget(const PaneSelection& source, const QString& sourcePaneFolder,
                    const QString& targetPaneFolder);
  // Delete/F8: the target pane's selection to the trash; nothing from another pane.
  void deleteSelection(int activePane, const PaneSelection& target,
                       const QString& sourcePaneFolder, const QString& targetPaneFolder);

  bool cutMode() const { return cutMode_; }
  // The first remembered entry: the paste selects it in the target pane.
  const QString& firstBuffered() const { return firstBuffered_; }
  FileOperation& operation() { return operation_; }

  // The row of `entries` a paste selects: the first entry whose name the first
  // remembered entry contains (in any case); -1 when none.
  static int rowAfterPaste(const QStringList& entries, const QString& firstBuffered);

 private:
  void buffer(const PaneSelection& selection);

  FileOperation& operation_;
  PaneCommandsWindow& window_;
  QString sourceFolder_;
  QString targetFolder_;
  bool cutMode_ = false;
  QString firstBuffered_;
};

}  // namespace velmora

// FileOperation: copies, moves, deletes and renames lists of files with the usual desktop
// behaviour: confirmations, a progress dialog, undo through the trash, renaming on a
// name collision. The options are kept as the classic file-operation flag set so that
// callers and tests can see which behaviour a set of properties asks for.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmora {

inline constexpr uint16_t kFofMultiDestFiles = 0x0001;
inline constexpr uint16_t kFofSilent = 0x0004;
inline constexpr uint16_t kFofRenameOnCollision = 0x0008;
inline constexpr uint16_t kFofNoConfirmation = 0x0010;
inline constexpr uint16_t kFofAllowUndo = 0x0040;
inline constexpr uint16_t kFofFilesOnly = 0x0080;
inline constexpr uint16_t kFofSimpleProgress = 0x0100;
inline constexpr uint16_t kFofNoConfirmMkDir = 0x0200;

inline constexpr int kFoMove = 1;
inline constexpr int kFoCopy = 2;
inline constexpr int kFoDelete = 3;
inline constexpr int kFoRename = 4;

// The dialogs an operation shows. The window program passes its Qt dialogs
// (gui/browser/file_operation_dialogs.h); tests answer through their own implementation.
// Without any, an operation asks nobody: every question counts as cancelled, so nothing
// is replaced or deleted that a user was not asked about.
class FileOperationDialogs {
 public:
  enum class Answer { Yes, YesToAll, No, Cancel };
  virtual ~FileOperationDialogs() = default;
  // Replace an existing file / delete files / create a missing folder?
  virtual Answer confirm(const QString& title, const QString& question) = 0;
  // Progress of the running operation; false when the user cancelled.
  virtual bool progress(const QString& title, int done, int total, const QString& current) = 0;
  virtual void progressDone() = 0;
  virtual void error(const QString& title, const QString& text) = 0;
};

class FileOperation {
 public:
  FileOperation();

  bool allowUndo() const { return allowUndo_; }
  void setAllowUndo(bool v) { allowUndo_ = v; }
  bool confirmMakeDir() const { return confirmMakeDir_; }
  void setConfirmMakeDir(bool v) { confirmMakeDir_ = v; }
  bool confirmOperation() const { return confirmOperation_; }
  void setConfirmOperation(bool v) { confirmOperation_ = v; }
  QString customText() const { return customText_; }
  void setCustomText(const QString& v) { customText_ = v; }
  bool includeDirectories() const { return includeDirectories_; }
  void setIncludeDirectories(bool v) { includeDirectories_ = v; }
  bool renameOnCollision() const { return renameOnCollision_; }
  void setRenameOnCollision(bool v) { renameOnCollision_ = v; }
  bool silentMode() const { return silentMode_; }
  void setSilentMode(bool v) { silentMode_ = v; }

  void addSource(const QString& path);
  void clearSources() { sources_.clear(); }
  int sourceCount() const { return static_cast<int>(sources_.size()); }
  bool containsSource(const QString& path) const { return sources_.contains(path); }
  // The entries joined, each followed by one zero character.
  QString sources() const;

  void addTarget(const QString& path) { destinations_.append(path); }
  void clearTargets() { destinations_.clear(); }
  QString targets() const;

  // True when every part of the operation succeeded and the user aborted nothing.
  bool moveFiles() { return Run(kFoMove); }
  bool copyFiles() { return Run(kFoCopy); }
  bool deleteFiles() { return Run(kFoDelete); }
  bool renameFiles() { return Run(kFoRename); }

  // The option flags the current properties and lists give.
  uint16_t flags() const;
  // The progress dialog's title: CustomText when set, else a name for the operation.
  QString progressTitle(int operation) const;

  // Dialogs used by the operations; nullptr: no dialogs (questions count as cancelled).
  void setDialogs(FileOperationDialogs* dialogs) { dialogs_ = dialogs; }

 private:
  bool Run(int operation);

  bool allowUndo_ = false;
  bool confirmMakeDir_ = true;
  bool confirmOperation_ = true;
  QString customText_;
  bool includeDirectories_ = true;
  bool renameOnCollision_ = false;
  bool silentMode_ = false;
  QStringList sources_;
  QStringList destinations_;
  FileOperationDialogs* dialogs_ = nullptr;
};

}  // namespace velmora

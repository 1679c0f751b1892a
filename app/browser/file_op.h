// CSHFileOp: copies, moves, deletes and renames lists of files with the usual desktop
// behaviour: confirmations, a progress dialog, undo through the trash, renaming on a
// name collision. The options are kept as the classic file-operation flag set so that
// callers and tests can see which behaviour a set of properties asks for.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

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

// The dialogs an operation shows. The default shows Qt dialogs owned by ParentWnd;
// tests answer through their own implementation.
class FileOpDialogs {
 public:
  enum class Answer { Yes, YesToAll, No, Cancel };
  virtual ~FileOpDialogs() = default;
  // Replace an existing file / delete files / create a missing folder?
  virtual Answer Confirm(const QString& title, const QString& question) = 0;
  // Progress of the running operation; false when the user cancelled.
  virtual bool Progress(const QString& title, int done, int total, const QString& current) = 0;
  virtual void ProgressDone() = 0;
  virtual void Error(const QString& title, const QString& text) = 0;
};

class CSHFileOp {
 public:
  CSHFileOp();

  bool AllowUndo() const { return allowUndo_; }
  void setAllowUndo(bool v) { allowUndo_ = v; }
  bool ConfirmMakeDir() const { return confirmMakeDir_; }
  void setConfirmMakeDir(bool v) { confirmMakeDir_ = v; }
  bool ConfirmOperation() const { return confirmOperation_; }
  void setConfirmOperation(bool v) { confirmOperation_ = v; }
  QString CustomText() const { return customText_; }
  void setCustomText(const QString& v) { customText_ = v; }
  bool IncludeDirectories() const { return includeDirectories_; }
  void setIncludeDirectories(bool v) { includeDirectories_ = v; }
  QWidget* ParentWnd() const { return parentWnd_; }
  void setParentWnd(QWidget* v) { parentWnd_ = v; }
  bool RenameOnCollision() const { return renameOnCollision_; }
  void setRenameOnCollision(bool v) { renameOnCollision_ = v; }
  bool SilentMode() const { return silentMode_; }
  void setSilentMode(bool v) { silentMode_ = v; }

  void AddSourceFile(const QString& sFilename);
  void ClearSourceFiles() { sources_.clear(); }
  int CountSourceFile() const { return static_cast<int>(sources_.size()); }
  bool IfInSourceList(const QString& sFilename) const { return sources_.contains(sFilename); }
  // The entries joined, each followed by one zero character.
  QString Quelle() const;

  void AddDestFile(const QString& sFilename) { destinations_.append(sFilename); }
  void ClearDestFiles() { destinations_.clear(); }
  QString Ziel() const;

  // True when every part of the operation succeeded and the user aborted nothing.
  bool MoveFiles() { return Run(kFoMove); }
  bool CopyFiles() { return Run(kFoCopy); }
  bool DeleteFiles() { return Run(kFoDelete); }
  bool RenameFiles() { return Run(kFoRename); }

  // The option flags the current properties and lists give.
  uint16_t Flags() const;
  // The progress dialog's title: CustomText when set, else a name for the operation.
  QString ProgressTitle(int operation) const;

  // Dialogs used by the operations; nullptr restores the Qt dialogs.
  void SetDialogs(FileOpDialogs* dialogs) { dialogs_ = dialogs; }

 private:
  bool Run(int operation);

  bool allowUndo_ = false;
  bool confirmMakeDir_ = true;
  bool confirmOperation_ = true;
  QString customText_;
  bool includeDirectories_ = true;
  QWidget* parentWnd_ = nullptr;
  bool renameOnCollision_ = false;
  bool silentMode_ = false;
  QStringList sources_;
  QStringList destinations_;
  FileOpDialogs* dialogs_ = nullptr;
};

}  // namespace velmora

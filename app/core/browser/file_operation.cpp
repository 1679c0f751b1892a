#include "core/browser/file_operation.h"

#include "core/browser/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace velmora {

namespace {

// An operation with nobody to ask: every question counts as cancelled; a failure shows in
// the result only.
class NoDialogs : public FileOperationDialogs {
 public:
  Answer confirm(const QString&, const QString&) override { return Answer::Cancel; }
  bool progress(const QString&, int, int, const QString&) override { return true; }
  void progressDone() override {}
  void error(const QString&, const QString&) override {}
};

bool HasWildcard(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.contains('*') || name.contains('?');
}

bool Exists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// "name (2).ext", "name (3).ext", ... beside the taken path.
QString FreeNameBeside(const QString& taken) {
  const QFileInfo info(taken);
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
  for (int n = 2;; ++n) {
    const QString candidate = info.dir().filePath(QString("%1 (%2)%3").arg(base).arg(n).arg(suffix));
    if (!Exists(candidate)) return candidate;
  }
}

// Copies one file so that an existing target is replaced only once the copy is complete.
bool CopyFileReplacing(const QString& source, const QString& target) {
  const QString part = target + ".velmora-part";
  QFile::remove(part);
  if (!QFile::copy(source, part)) return false;
  std::error_code error;
  std::filesystem::rename(part.toStdString(), target.toStdString(), error);
  if (error) {
    QFile::remove(part);
    return false;
  }
  return true;
}

}  // namespace

FileOperation::FileOperation() = default;

void FileOperation::addSource(const QString& path) {
  if (!sources_.contains(path)) sources_.append(path);
}

QString FileOperation::sources() const {
  QString joined;
  for (const QString& s : sources_) joined += s + QChar(0);
  return joined;
}

QString FileOperation::targets() const {
  QString joined;
  for (const QString& d : destinations_) joined += d + QChar(0);
  return joined;
}

uint16_t FileOperation::flags() const {
  uint16_t flags = 0;
  if (allowUndo_) flags |= kFofAllowUndo;
  if (!confirmMakeDir_) flags |= kFofNoConfirmMkDir;
  if (!confirmOperation_) flags |= kFofNoConfirmation;
  if (!customText_.isEmpty()) flags |= kFofSimpleProgress;
  if (!includeDirectories_) flags |= kFofFilesOnly;
  if (renameOnCollision_) flags |= kFofRenameOnCollision;
  if (silentMode_) flags |= kFofSilent;
  if (destinations_.size() > 1) flags |= kFofMultiDestFiles;
  return flags;
}

QString FileOperation::progressTitle(int operation) const {
  if (!customText_.isEmpty()) return customText_;
  switch (operation) {
    case kFoMove: return QStringLiteral("Moving");
    case kFoCopy: return QStringLiteral("Copying");
    case kFoDelete: return QStringLiteral("Deleting");
    default: return QStringLiteral("Renaming");
  }
}

namespace {

// One run of an operation over the expanded source list.
class Operation {
 public:
  Operation(int operation, uint16_t flags, QString title, FileOperationDialogs& dialogs)
      : op_(operation), flags_(flags), title_(std::move(title)), dialogs_(dialogs) {}

  bool aborted = false;  // the user declined or cancelled a part
  bool failed = false;   // something could not be done

  bool confirm(const QString& question) {
    if ((flags_ & kFofNoConfirmation) || yesToAll_) return true;
    switch (dialogs_.confirm(title_, question)) {
      case FileOperationDialogs::Answer::YesToAll: yesToAll_ = true; return true;
      case FileOperationDialogs::Answer::Yes: return true;
      case FileOperationDialogs::Answer::No: aborted = true; return false;
      case FileOperationDialogs::Answer::Cancel: aborted = true; cancelled = true; return false;
    }
    return false;
  }

  void Fail(const QString& text) {
    failed = true;
    dialogs_.error(title_, text);
  }

  // Copies or moves `source` to the path `target` (file or folder).
  void Transfer(const QString& source, QString target) {
    if (ResolveTarget(source, target)) TransferResolved(source, target);
  }

  // Settles where `source` goes before anything is written: the same path gets a free
  // name (a copy) or fails (a move); an existing target is renamed around or replaced
  // after the question. False when the item is skipped.
  bool ResolveTarget(const QString& source, QString& target) {
    const QFileInfo from(source);
    if (QFileInfo(target).absoluteFilePath() == from.absoluteFilePath()) {
      if (op_ == kFoMove) {
        Fail(QString("Cannot move %1: the source and destination are the same.").arg(from.fileName()));
        return false;
      }
      target = FreeNameBeside(target);
    } else if (Exists(target) && !(from.isDir() && QFileInfo(target).isDir())) {
      if (flags_ & kFofRenameOnCollision) {
        target = FreeNameBeside(target);
      } else if (!confirm(QString("The destination already contains a file named \"%1\".\n"
                                  "Do you want to replace it?").arg(QFileInfo(target).fileName()))) {
        return false;
      }
    }
    return true;
  }

  void TransferResolved(const QString& source, const QString& target) {
    const QFileInfo from(source);
    if (from.isDir() && !from.isSymLink()) {
      TransferFolder(source, target);
      return;
    }
    if (op_ == kFoMove) {
      std::error_code error;
      std::filesystem::rename(source.toStdString(), target.toStdString(), error);
      if (!error) return;
      // Another file system: copy, then remove the original once the copy is complete.
      if (CopyFileReplacing(source, target) && QFile::remove(source)) return;
    } else if (CopyFileReplacing(source, target)) {
      return;
    }
    Fail(QString("Cannot %1 %2 to %3.").arg(op_ == kFoMove ? "move" : "copy", source, target));
  }

  void TransferFolder(const QString& source, const QString& target) {
    if (op_ == kFoMove && !Exists(target)) {
      std::error_code error;
      std::filesystem::rename(source.toStdString(), target.toStdString(), error);
      if (!error) return;
    }
    if (!QDir().mkpath(target)) {
      Fail(QString("Cannot create the folder %1.").arg(target));
      return;
    }
    const QFileInfoList children =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& child : children) {
      if (cancelled) return;
      Transfer(child.absoluteFilePath(), QDir(target).filePath(child.fileName()));
    }
    if (op_ == kFoMove && !failed && !aborted) QDir(source).removeRecursively();
  }

  void Delete(const QString& path, bool toTrash) {
    const QFileInfo info(path);
    if (toTrash) {
      QString why;
      if (MoveToTrash(path, &why)) return;
      if (EnsureTrash()) {
        Fail(QString("Cannot move %1 to the trash: %2").arg(path, why));
        return;
      }
      // No trash can be made: deleting for good is asked every time, whatever the
      // confirmation settings say, since nothing could bring the file back.
      if (!permanentYesToAll_) {
        const FileOperationDialogs::Answer answer = dialogs_.confirm(
            title_, QString("The trash cannot be used (%1).\nDo you want to delete \"%2\" "
                            "permanently?").arg(why, info.fileName()));
        if (answer == FileOperationDialogs::Answer::YesToAll) permanentYesToAll_ = true;
        if (answer == FileOperationDialogs::Answer::Cancel) cancelled = true;
        if (answer != FileOperationDialogs::Answer::Yes &&
            answer != FileOperationDialogs::Answer::YesToAll) {
          aborted = true;
          return;
        }
      }
    }
    const bool ok = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively()
                                                       : QFile::remove(path);
    if (!ok) Fail(QString("Cannot delete %1.").arg(path));
  }

  void Rename(const QString& source, QString target) {
    if (!target.contains('/')) target = QFileInfo(source).dir().filePath(target);
    if (Exists(target)) {
      if (!(flags_ & kFofRenameOnCollision)) {
        Fail(QString("Cannot rename %1: a file named %2 already exists.")
                 .arg(QFileInfo(source).fileName(), QFileInfo(target).fileName()));
        return;
      }
      target = FreeNameBeside(target);
    }
    std::error_code error;
    std::filesystem::rename(source.toStdString(), target.toStdString(), error);
    if (error) Fail(QString("Cannot rename %1.").arg(source));
  }

  bool cancelled = false;

 private:
  int op_;
  uint16_t flags_;
  QString title_;
  FileOperationDialogs& dialogs_;
  bool yesToAll_ = false;
  bool permanentYesToAll_ = false;
};

}  // namespace

// True when `folder` is a folder and `path` is that folder or lies below it (both
// resolved, so other spellings and symlinks count too).
static bool IsInsideFolder(const QString& folder, const QString& path) {
  const QFileInfo source(folder);
  if (!source.isDir()) return false;
  const QString outer = source.canonicalFilePath();
  const QString inner = QFileInfo(path).canonicalFilePath();
  if (outer.isEmpty() || inner.isEmpty()) return false;
  return inner == outer || inner.startsWith(outer.endsWith('/') ? outer : outer + '/');
}

bool FileOperation::Run(int operation) {
  const uint16_t flags = this->flags();
  NoDialogs noDialogs;
  FileOperationDialogs& dialogs = dialogs_ ? *dialogs_ : noDialogs;
  Operation run(operation, flags, progressTitle(operation), dialogs);

  // Expand wildcards; every source keeps the index of its list entry for its destination.
  struct Item { QString path; int entry; };
  std::vector<Item> items;
  for (int i = 0; i < sources_.size(); ++i) {
    const QString& source = sources_[i];
    if (HasWildcard(source)) {
      const QFileInfo pattern(source);
      QDir::Filters filter = QDir::Files | QDir::Hidden | QDir::System;
      if (!(flags & kFofFilesOnly)) filter |= QDir::Dirs | QDir::NoDotAndDotDot;
      for (const QFileInfo& match : pattern.dir().entryInfoList({pattern.fileName()}, filter, QDir::Name)) {
        items.push_back({match.absoluteFilePath(), i});
      }
    } else if (Exists(source)) {
      items.push_back({source, i});
    } else {
      run.Fail(QString("Cannot find %1.").arg(source));
      dialogs.progressDone();
      return false;
    }
  }
  // Nothing named is an error; a wildcard that matches nothing is an empty success.
  if (sources_.isEmpty()) return false;
  if (items.empty()) return true;

  if (operation == kFoDelete) {
    const QString question =
        (flags & kFofAllowUndo)
            ? QString("Do you want to move %1 item(s) to the trash?").arg(items.size())
            : QString("Do you want to delete %1 item(s) permanently?").arg(items.size());
    if (!run.confirm(question)) return false;
  }
  if ((operation == kFoCopy || operation == kFoMove || operation == kFoRename) &&
      destinations_.isEmpty()) {
    run.Fail(QStringLiteral("No destination was given."));
    return false;
  }

  // A single destination for several items (or one ending in "/") is a folder.
  QString folder;
  if ((operation == kFoCopy || operation == kFoMove) && !(flags & kFofMultiDestFiles)) {
    const QString dest = destinations_.front();
    const bool isFolder = QFileInfo(dest).isDir() || dest.endsWith('/') || items.size() > 1 ||
                          HasWildcard(sources_.front());
    if (isFolder) {
      folder = dest;
      if (!QFileInfo(dest).isDir()) {
        if (!(flags & kFofNoConfirmMkDir) &&
            !run.confirm(QString("The folder %1 does not exist. Do you want to create it?").arg(dest))) {
          return false;
        }
        if (!QDir().mkpath(dest)) {
          run.Fail(QString("Cannot create the folder %1.").arg(dest));
          return false;
        }
      }
    }
  }

  const int total = static_cast<int>(items.size());
  for (int n = 0; n < total && !run.cancelled; ++n) {
    const Item& item = items[n];
    const QString name = QFileInfo(item.path).fileName();
    QString target;
    if (operation == kFoCopy || operation == kFoMove) {
      if (!folder.isEmpty()) {
        target = QDir(folder).filePath(name);
      } else {
        const QString dest = destinations_.value(item.entry, destinations_.back());
        target = QFileInfo(dest).isDir() ? QDir(dest).filePath(name) : dest;
      }
      // A folder copied or moved into itself (or below itself) would recurse without
      // end; refused at once, as file managers do.
      if (IsInsideFolder(item.path, QFileInfo(target).absolutePath())) {
        run.Fail(QString("Cannot %1 %2: the destination folder is inside the source folder.")
                     .arg(operation == kFoMove ? "move" : "copy", item.path));
        continue;
      }
      // A question about an existing target comes before the progress of this item, so
      // the progress window never stands over it.
      if (!run.ResolveTarget(item.path, target)) continue;
    }
    if (!(flags & kFofSilent) && !dialogs.progress(progressTitle(operation), n, total, name)) {
      run.aborted = run.cancelled = true;
      break;
    }
    switch (operation) {
      case kFoDelete:
        run.Delete(item.path, flags & kFofAllowUndo);
        break;
      case kFoRename:
        run.Rename(item.path, destinations_.value(item.entry, destinations_.back()));
        break;
      default:
        run.TransferResolved(item.path, target);
    }
  }
  if (!(flags & kFofSilent)) dialogs.progressDone();
  return !run.failed && !run.aborted;
}

}  // namespace velmora

/*
 * Implements the freedesktop trash. TrashFolder finds the trash root, and EnsureTrash creates its
 * files/ and info/ folders. MoveToTrash writes a .trashinfo record under a free name, then moves
 * the item into files/ under that same name. The record is removed again when the move fails,
 * except when a cross-device copy succeeded but the original could not be removed.
 */
#include "core/browser/trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Converts to the local 8-bit file name encoding, so std::filesystem gets the bytes
// QFile::encodeName produces.
fs::path Native(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

bool MakeFolder(const QString& folder) {
  // An existing folder keeps its mode; for a new path, only the last folder is set to 0700.
  if (QFileInfo(folder).isDir()) return true;
  if (!QDir().mkpath(folder)) return false;
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  return true;
}

// "name", "name.2", "name.3", ... : the first that is free in files/ and info/.
QString FreeTrashName(const QString& trash, const QString& name) {
  for (int n = 1;; ++n) {
    const QString candidate = n == 1 ? name : QStringLiteral("%1.%2").arg(name).arg(n);
    const QFileInfo file(trash + QStringLiteral("/files/") + candidate);
    // A dangling link reports that it does not exist, so isSymLink is checked as well. The loop
    // runs until a name is free in both folders.
    if (!file.exists() && !file.isSymLink() &&
        !QFileInfo::exists(trash + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo")))
      return candidate;
  }
}

}  // namespace

QString TrashFolder() {
  QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  // An unset or relative XDG_DATA_HOME falls back to HOME plus /.local/share.
  if (!QDir::isAbsolutePath(dataHome)) {
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home)) return QString();
    dataHome = home + QStringLiteral("/.local/share");
  }
  return QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
}

bool EnsureTrash(QString* error) {
  const QString trash = TrashFolder();
  if (trash.isEmpty()) {
    if (error) *error = QStringLiteral("No home folder is known for the trash.");
    return false;
  }
  for (const QString& folder : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
    if (!MakeFolder(folder)) {
      if (error) *error = QStringLiteral("The trash folder %1 cannot be made.").arg(folder);
      return false;
    }
  }
  return true;
}

bool MoveToTrash(const QString& rawPath, QString* error) {
  const QFileInfo source(rawPath);
  if (!source.exists() && !source.isSymLink()) {
    if (error) *error = QStringLiteral("%1 does not exist.").arg(rawPath);
    return false;
  }
  if (!EnsureTrash(error)) return false;
  const QString trash = TrashFolder();
  const QString path = source.absoluteFilePath();
  const QString name = FreeTrashName(trash, source.fileName());
  const QString infoPath = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
  const QString target = trash + QStringLiteral("/files/") + name;

  // The record first, created exclusively, so two deletions never share a name.
  QFile info(infoPath);
  // NewOnly fails if the name was taken after FreeTrashName chose it; the move then fails instead
  // of overwriting another record.
  if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (error) *error = QStringLiteral("The trash record %1 cannot be written.").arg(infoPath);
    return false;
  }
  // The path is percent-encoded with "/" left as it is, and the date is local time without a zone.
  const QByteArray record =
      "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate=" +
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + "\n";
  const bool written = info.write(record) == record.size() && info.flush();
  info.close();
  if (!written) {
    QFile::remove(infoPath);
    if (error) *error = QStringLiteral("The trash record %1 cannot be written.").arg(infoPath);
    return false;
  }

  std::error_code code;
  fs::rename(Native(path), Native(target), code);
  if (code == std::errc::cross_device_link) {
    // Another file system: a complete copy in the trash first, then the original goes.
    code.clear();
    fs::copy(Native(path), Native(target),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code) {
      std::error_code ignored;
      // A failed copy removes its partial result. code stays set, so the check below also removes
      // the record.
      fs::remove_all(Native(target), ignored);
    } else {
      fs::remove_all(Native(path), code);
      if (code) {
        // Part of the original could not go: the complete copy stays in the trash, so
        // nothing is lost, and the caller hears of the failure.
        if (error) *error = QStringLiteral("%1 was copied to the trash but not removed.").arg(path);
        return false;
      }
    }
  }
  if (code) {
    QFile::remove(infoPath);
    if (error) *error = QStringLiteral("%1 cannot be moved to the trash.").arg(path);
    return false;
  }
  return true;
}

}  // namespace velmora

/*
 * Finds the executable's folder and base name and formats the build version. ProgramFolder returns
 * a test override, guarded by its own mutex, before Qt's application directory. Both forms end in
 * a slash so callers can append file names directly. Version comes from build macros when
 * VELMORA_VERSION_MAJOR is defined, else 0.1.0.
 */
#include "core/shell/program_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace velmora {
namespace {

QMutex overrideLock;
QString programFolderOverride;

QString WithSlash(QString path) {
  if (!path.endsWith(u'/')) path.append(u'/');
  return path;
}

}  // namespace

QString ProgramFolder() {
  {
    QMutexLocker lock(&overrideLock);
    // The override already carries its slash, added by SetProgramFolder.
    if (!programFolderOverride.isEmpty()) return programFolderOverride;
  }
  return WithSlash(QCoreApplication::applicationDirPath());
}

QString ProgramBaseName() {
  const QString path = QCoreApplication::applicationFilePath();
  // completeBaseName drops only the last extension, so "a.b.exe" gives "a.b".
  return path.isEmpty() ? QStringLiteral("VELMORA_ENCODER") : QFileInfo(path).completeBaseName();
}

QString UserHomeFolder() { return WithSlash(QDir::homePath()); }

void SetProgramFolder(const QString& folder) {
  QMutexLocker lock(&overrideLock);
  programFolderOverride = folder.isEmpty() ? QString() : WithSlash(folder);
}

ProgramVersion Version() {
#ifdef VELMORA_VERSION_MAJOR
  return {VELMORA_VERSION_MAJOR, VELMORA_VERSION_MINOR, VELMORA_VERSION_PATCH};
#else
  return {0, 1, 0};
#endif
}

QString VersionLabel() {
  const ProgramVersion v = Version();
  // Each part is padded to at least two digits and never cut: 2.3.104 gives "02.03.104".
  return QStringLiteral("%1.%2.%3").arg(v.major, 2, 10, QChar(u'0')).arg(v.minor, 2, 10, QChar(u'0'))
      .arg(v.revision, 2, 10, QChar(u'0'));
}

QString VersionDigits() {
  const ProgramVersion v = Version();
  return QStringLiteral("%1%2%3").arg(v.major, 2, 10, QChar(u'0')).arg(v.minor, 2, 10, QChar(u'0'))
      .arg(v.revision, 2, 10, QChar(u'0'));
}

}  // namespace velmora

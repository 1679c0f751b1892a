/*
 * Small string and file-system helpers: path pieces split at the last "/" or ".", existence checks
 * through QFileInfo, splitting and formatting of times, and name checks.
 */
#include "core/browser/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace velmora {

QString EnsureTrailingSlash(const QString& text) {
  return text.endsWith(u'/') ? text : text + u'/';
}

QString FileNameOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  // A path with no "/" gives an empty name, so "song.wav" on its own yields "".
  return slash < 0 ? QString() : path.mid(slash + 1);
}

QString ExtensionOf(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, while
  // "/a/b.tar.gz" gives "gz".
  if (dot < 0 || path.lastIndexOf(u'/') > dot) return QString();
  return path.mid(dot + 1);
}

void EnsureExtension(QString& path, const QString& extension) {
  // Any occurrence in any case counts, so "x.MP3.bak" gets no ".mp3" appended.
  if (!path.toUpper().contains(extension.toUpper())) path.append(extension);
}

bool DirectoryExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.isDir() && QDir(path).isReadable();
}

bool FileExists(const QString& rawPath) {
  QString path = rawPath.trimmed();
  if (path.isEmpty() || path.at(0) == QChar(u'\0')) return false;
  // A path without any "." is taken as a folder.
  if (!path.contains(u'.')) return DirectoryExists(path);
  if (path.endsWith(u'/')) path.chop(1);
  // Asking a file's length succeeds for files (even empty ones), not for folders.
  const QFileInfo info(path);
  return info.exists() && info.isFile();
}

TimeParts SplitMilliseconds(int64_t ms) {
  const int64_t totalSeconds = ms / 1000;
  TimeParts parts{};
  // Example: 3725000 ms is 3725 s, which gives 5 seconds, 2 minutes and 1 hour.
  parts.seconds = static_cast<int16_t>(totalSeconds % 60);
  parts.minutes = static_cast<int16_t>((totalSeconds / 60) % 60);
  parts.hours = static_cast<int16_t>((totalSeconds / 60 / 60) % 60);
  parts.twentyFifths = static_cast<int16_t>((ms / 25) % 25);
  return parts;
}

QString FormatTime(int hours, int minutes, int seconds) {
  // Each part is padded to two digits, so 1, 2, 5 gives "01:02:05".
  return QStringLiteral("%1:%2:%3")
      .arg(hours, 2, 10, QChar(u'0'))
      .arg(minutes, 2, 10, QChar(u'0'))
      .arg(seconds, 2, 10, QChar(u'0'));
}

bool IsValidFileName(const QString& name) {
  if (name.isEmpty() || name.startsWith(u'.')) return false;
  static const QRegularExpression forbidden(QStringLiteral("[*\\\\/:?<>|]"));
  return !name.contains(forbidden);
}

QString CutAtNul(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.left(nul);
}
}  // namespace velmora

/*
 * Writes diagnostic entries to one text file, but only while the atomic log-mode flag is on.
 * WriteLog works out the path on every call: the test override first, then the program folder when
 * it can be written, else an XDG state folder. It formats the entry as numbered, time-stamped or
 * bare text and appends it with a CRLF ending. One mutex serializes the entry counter, the path
 * override and the file writes, so entries from several threads do not interleave. A HEADER
 * section removes the file first, so the maker line opens a fresh log.
 */
#include "core/shell/log.h"

#include "core/shell/program_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <atomic>

namespace velmora {
namespace {

// Checked before the lock is taken, so calls made while logging is off return without locking.
std::atomic<bool> logMode{false};
QMutex logLock;  // guards the counter, the path override and the file
// Counts only numbered entries and keeps counting across a HEADER; the fourth numbered entry
// prints as "0004", and from 10000 on the number just grows wider.
int32_t entryCounter = 0;
QString pathOverride;

constexpr char kMakerName[] = "Velmora";
constexpr char kLineEnd[] = "\r\n";

QString StateFolder() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  // Used when XDG_STATE_HOME is unset or empty.
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/state");
  return base + QStringLiteral("/VELMORA/");
}

bool FolderWritable(const QString& folder) {
  const QFileInfo info(folder);
  return info.isDir() && info.isWritable();
}

// Callers must hold logLock because this reads pathOverride; resolving per entry lets a new
// override or folder permission take effect at the next entry.
QString ResolveLogPath() {
  if (!pathOverride.isEmpty()) return pathOverride;
  const QString name = ProgramBaseName() + QStringLiteral(".APL");
  const QString programFolder = ProgramFolder();
  if (FolderWritable(programFolder)) return programFolder + name;
  const QString state = StateFolder();
  // The result of mkpath is not checked; if the folder cannot be made, the later open fails and
  // the entry is skipped.
  QDir().mkpath(state);
  return state + name;
}

}  // namespace

QString LogMakerLine() {
  return QStringLiteral("%1 Prj:VELMORA - VELMORA_ENCODER").arg(QLatin1String(kMakerName));
}

void WriteLog(const QString& section, const QString& text, int16_t stampMode) {
  if (!logMode.load()) return;
  QMutexLocker lock(&logLock);
  const QString path = ResolveLogPath();
  QString sectionText = section;
  // The replacement ends in CRLF, so a numbered header entry spans two lines: "0001 : <maker
  // line>" and then " > text".
  if (section.compare(QLatin1String("HEADER"), Qt::CaseInsensitive) == 0) {
    QFile::remove(path);
    sectionText = LogMakerLine() + QLatin1String(kLineEnd);
  }
  QString line;
  // kLogTextOnly and any other value fall through to the bare text.
  if (stampMode == kLogNumbered) {
    ++entryCounter;
    line = QStringLiteral("%1 : %2 > %3").arg(entryCounter, 4, 10, QChar(u'0')).arg(sectionText, text);
  } else if (stampMode == kLogTimeStamp) {
    line = QStringLiteral("%1 : %2 > %3")
               .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), sectionText, text);
  } else {
    line = text;
  }
  // Opened and closed per entry, so the file is complete up to the last entry even when
  // the program stops abruptly. An entry that cannot be written is skipped.
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  file.write(line.toUtf8());
  file.write(kLineEnd);
}

bool LogMode() { return logMode.load(); }
void SetLogMode(bool on) { logMode.store(on); }

void SetLogFilePath(const QString& path) {
  QMutexLocker lock(&logLock);
  pathOverride = path;
}

int32_t LogEntryCount() {
  QMutexLocker lock(&logLock);
  return entryCounter;
}

void SetLogEntryCount(int32_t count) {
  QMutexLocker lock(&logLock);
  entryCounter = count;
}

}  // namespace velmora

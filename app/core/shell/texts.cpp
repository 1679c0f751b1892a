/*
 * Holds the program's numbered texts, parsed once from a Qt resource into a hash on first use.
 * Table runs the load under std::call_once, so only one parse happens even when first calls race,
 * and later reads need no lock. A missing resource or a bad line is reported on stderr. The table
 * then keeps the lines accepted before the bad one, or nothing. ParseTextTable runs the same
 * parser on a throwaway table.
 */
#include "core/shell/texts.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <mutex>

namespace velmora {
namespace {

// Backslash escapes are \n, \t and \\, so "a\tb" becomes a, TAB, b. Any other escape, or a lone
// backslash at the end, sets *ok to false and stops. The caller sets *ok to true beforehand.
QString Unescape(const QString& raw, bool* ok) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw.at(i);
    if (c != u'\\') {
      out.append(c);
      continue;
    }
    if (i + 1 >= raw.size()) {
      *ok = false;
      return out;
    }
    const QChar next = raw.at(++i);
    if (next == u'n') out.append(u'\n');
    else if (next == u't') out.append(u'\t');
    else if (next == u'\\') out.append(u'\\');
    else {
      *ok = false;
      return out;
    }
  }
  return out;
}

// Stops at the first bad line and reports it with a 1-based line number; a duplicate number also
// counts as a bad line.
bool Parse(const QString& source, QHash<int, QString>* table, QString* error) {
  const QStringList lines = source.split(u'\n');
  for (qsizetype lineNo = 0; lineNo < lines.size(); ++lineNo) {
    QString line = lines.at(lineNo);
    // Chopping the CR makes CRLF files parse the same as LF files.
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const qsizetype tab = line.indexOf(u'\t');
    // tab > 0 rejects a line that starts with a tab or has none; "12\tOpen\n" gives text 12 =
    // "Open" plus a newline.
    bool ok = tab > 0;
    const int number = ok ? line.left(tab).toInt(&ok) : 0;
    ok = ok && number >= 0 && number <= 0xFFFF;
    QString text = ok ? Unescape(line.mid(tab + 1), &ok) : QString();
    if (ok && table->contains(number)) ok = false;
    if (!ok) {
      if (error) *error = QStringLiteral("texts: bad line %1: %2").arg(lineNo + 1).arg(line);
      return false;
    }
    table->insert(number, text);
  }
  return true;
}

const QHash<int, QString>& Table() {
  static QHash<int, QString> table;
  static std::once_flag once;
  std::call_once(once, [] {
    QFile file(QStringLiteral(":/velmora/texts.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "VELMORA_ENCODER: the text table is missing from the program\n");
      return;
    }
    QString error;
    if (!Parse(QString::fromUtf8(file.readAll()), &table, &error))
      std::fprintf(stderr, "VELMORA_ENCODER: %s\n", qPrintable(error));
  });
  return table;
}

}  // namespace

QString LoadText(int number) {
  const auto& table = Table();
  const auto it = table.constFind(number);
  if (it != table.constEnd()) return *it;
  // The report set has its own mutex because LoadText can be called from several threads; the
  // table itself is written only inside call_once.
  static std::mutex reportedLock;
  static QSet<int> reported;
  std::lock_guard<std::mutex> lock(reportedLock);
  if (!reported.contains(number)) {
    reported.insert(number);
    std::fprintf(stderr, "VELMORA_ENCODER: text %d is not in the text table\n", number);
  }
  return QString();
}

bool HasText(int number) { return Table().contains(number); }

// Uses a local table, so a test parse never touches the program's table.
bool ParseTextTable(const QString& source, QString* error) {
  QHash<int, QString> table;
  return Parse(source, &table, error);
}

}  // namespace velmora

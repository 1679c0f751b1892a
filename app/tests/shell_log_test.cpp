// The diagnostic log: numbering, header, forms, and silence while it is off.
#include "core/shell/log.h"

#include <testsupport/tempdir.h>

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file reads the
// same as an empty one.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each test gets a fresh temporary folder, a log path inside it, an entry count of 0 and logging
// off. cleanup switches logging off and clears the path.
class LogTest : public QObject {
  Q_OBJECT

 private:
  QString path_;
  // Held by unique_ptr so init can replace it for each test. The replaced folder is destroyed at
  // that point.
  std::unique_ptr<::testsupport::TempDir> dir_;

 private slots:
  void init() {
    dir_ = std::make_unique<::testsupport::TempDir>();
    path_ = QString::fromStdString((dir_->path() / "VELMORA_ENCODER.APL").string());
    SetLogFilePath(path_);
    // Count and mode are global settings that persist between tests, so both are reset here.
    SetLogEntryCount(0);
    SetLogMode(false);
  }
  void cleanup() {
    SetLogMode(false);
    SetLogFilePath(QString());
  }

  void offWritesNothingAndKeepsAnOldFile() {
    // While logging is off, WriteLog creates no file. Even a HEADER entry neither truncates an
    // existing file nor advances the counter.
    WriteLog(QStringLiteral("StartInformation"), QStringLiteral("FoundSoundcard"));
    QVERIFY2(!QFile::exists(path_), "a log file was created while the log is off");
    {
      QFile old(path_);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("earlier run\r\n");
    }
    WriteLog(QStringLiteral("HEADER"), QString());
    QCOMPARE(ReadAll(path_), QByteArray("earlier run\r\n"));
    QCOMPARE(LogEntryCount(), 0);
  }

  void headerReplacesTheOldFileAndNumberingGoesOn() {
    {
      QFile old(path_);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("0001 : old run\r\n0002 : more\r\n");
    }
    SetLogMode(true);
    // With logging on, the header entry deletes the old file before writing. It is numbered 0001
    // and consists of the maker line followed by an empty " > " line.
    WriteLog(QStringLiteral("header"), QString());
    WriteLog(QStringLiteral("mconvertTOmp3"), QStringLiteral("StartEncoding result:0"));
    // Numbered form: a zero-padded counter, " : ", the section, " > ", the text and CRLF, e.g.
    // "0002 : mconvertTOmp3 > StartEncoding result:0".
    const QByteArray expected = "0001 : " + LogMakerLine().toUtf8() + "\r\n > \r\n" +
                                "0002 : mconvertTOmp3 > StartEncoding result:0\r\n";
    QCOMPARE(ReadAll(path_), expected);
    QVERIFY(LogMakerLine().endsWith(QStringLiteral(" Prj:VELMORA - VELMORA_ENCODER")));

    // A second logged run: its header deletes the first run's file.
    SetLogEntryCount(0);
    // After the counter reset, this header is 0001 again and removes everything the first run
    // wrote. The next entry is therefore 0002.
    WriteLog(QStringLiteral("HEADER"), QString());
    WriteLog(QStringLiteral("StartInformation"), QStringLiteral("Checking wavedevices"));
    const QByteArray second = ReadAll(path_);
    QVERIFY2(!second.contains("StartEncoding"), second.constData());
    QVERIFY(second.endsWith("0002 : StartInformation > Checking wavedevices\r\n"));
  }

  void entryTenThousandHasFiveDigits() {
    SetLogMode(true);
    // Starting from 9998, the next two entries are 9999 and 10000. Four digits is only a minimum
    // width, so 10000 is written whole.
    SetLogEntryCount(9998);
    WriteLog(QStringLiteral("S"), QStringLiteral("a"));
    WriteLog(QStringLiteral("S"), QStringLiteral("b"));
    QCOMPARE(ReadAll(path_), QByteArray("9999 : S > a\r\n10000 : S > b\r\n"));
  }

  void timeStampAndTextOnlyForms() {
    SetLogMode(true);
    // The timestamp form puts HH:MM:SS where the number would be. The text-only form writes the
    // text alone. Neither advances the counter.
    WriteLog(QStringLiteral("Sec"), QStringLiteral("stamped"), kLogTimeStamp);
    WriteLog(QStringLiteral("Sec"), QStringLiteral("bare text"), kLogTextOnly);
    // Splitting on LF leaves the CR at the end of each line, which is why both expectations end in
    // \r.
    const QList<QByteArray> lines = ReadAll(path_).split('\n');
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d : Sec > stamped\\r$"))
                 .match(QString::fromUtf8(lines.at(0))).hasMatch(),
             lines.at(0).constData());
    QCOMPARE(lines.at(1), QByteArray("bare text\r"));
    QCOMPARE(LogEntryCount(), 0);  // only the numbered form counts
  }

  void unwritableFileSkipsTheEntry() {
    SetLogMode(true);
    // A path inside a nonexistent subfolder makes the open fail. The entry is dropped quietly, yet
    // the counter still advances to 1.
    SetLogFilePath(QString::fromStdString((dir_->path() / "missing" / "x.APL").string()));
    WriteLog(QStringLiteral("S"), QStringLiteral("lost"));  // must not crash or throw
    QCOMPARE(LogEntryCount(), 1);
  }
};

QTEST_MAIN(LogTest)
#include "shell_log_test.moc"

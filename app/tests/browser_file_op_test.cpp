// File operations on real temporary folders, with scripted answers to the dialogs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

#include "browser/file_op.h"

using velmora::CSHFileOp;
using velmora::FileOpDialogs;

namespace {

// Answers the operation's dialogs from a script instead of a user, and records each question and
// error text so tests can count them.
class ScriptedDialogs : public FileOpDialogs {
 public:
  std::deque<Answer> answers;  // given in order; Yes when the script runs out
  QStringList questions;
  QStringList errors;
  int progressCalls = 0;
  int cancelAtProgress = -1;  // the progress call (0-based) at which the user cancels

  // Takes the next scripted answer off the front. An empty script answers Yes, so tests script
  // only the answers that matter.
  Answer Confirm(const QString&, const QString& question) override {
    questions << question;
    if (answers.empty()) return Answer::Yes;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  // The post-increment compares the call's own 0-based number. With cancelAtProgress = 1, call 0
  // returns true (go on) and call 1 returns false (cancel); with -1 it never cancels.
  bool Progress(const QString&, int, int, const QString&) override {
    return progressCalls++ != cancelAtProgress;
  }
  void ProgressDone() override {}
  void Error(const QString&, const QString& text) override { errors << text; }
};

// A failing QVERIFY2 records the failure but returns only from this helper, so the calling test
// carries on after a failed write.
void WriteFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
  f.write(content);
}

// An absent file reads as "<missing>", so a single QCOMPARE checks both presence and content.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll();
}

}  // namespace

class FileOpTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test function and gives each test a fresh temporary folder. src_ and dst_
  // end in "/", so file names are appended directly. The previous folder is deleted when the
  // unique_ptr is replaced.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    src_ = dir_->filePath("src/");
    dst_ = dir_->filePath("dst/");
    QDir().mkpath(src_);
    QDir().mkpath(dst_);
    // The trash of this test lives in its own folder on the same file system.
    qputenv("XDG_DATA_HOME", dir_->filePath("xdg").toUtf8());
    QDir().mkpath(dir_->filePath("xdg"));
  }

  // Each row selects one property by its code in the switch of flagsFollowTheProperties and
  // expects exactly that row's value from Flags(). The defaults row expects 0.
  void flagsFollowTheProperties_data() {
    QTest::addColumn<int>("property");
    QTest::addColumn<int>("expected");
    QTest::newRow("defaults") << 0 << 0;
    QTest::newRow("AllowUndo") << 1 << 0x0040;
    QTest::newRow("ConfirmMakeDir off") << 2 << 0x0200;
    QTest::newRow("ConfirmOperation off") << 3 << 0x0010;
    QTest::newRow("CustomText") << 4 << 0x0100;
    QTest::newRow("IncludeDirectories off") << 5 << 0x0080;
    QTest::newRow("RenameOnCollision") << 6 << 0x0008;
    QTest::newRow("SilentMode") << 7 << 0x0004;
    QTest::newRow("two destinations") << 8 << 0x0001;
  }
  void flagsFollowTheProperties() {
    QFETCH(int, property);
    QFETCH(int, expected);
    CSHFileOp op;
    switch (property) {
      case 1: op.setAllowUndo(true); break;
      case 2: op.setConfirmMakeDir(false); break;
      case 3: op.setConfirmOperation(false); break;
      case 4: op.setCustomText("Copying music"); break;
      case 5: op.setIncludeDirectories(false); break;
      case 6: op.setRenameOnCollision(true); break;
      case 7: op.setSilentMode(true); break;
      case 8: op.AddDestFile("/a"); op.AddDestFile("/b"); break;
      default: break;
    }
    QCOMPARE(int(op.Flags()), expected);
    // Only the custom text row also checks that the progress title for a copy is that text.
    if (property == 4) QCOMPARE(op.ProgressTitle(velmora::kFoCopy), QString("Copying music"));
  }

  // One destination alone leaves Flags() at 0; only the two-destinations row sets a bit.
  void oneDestinationIsNotMultiDest() {
    CSHFileOp op;
    op.AddDestFile("/a");
    QCOMPARE(int(op.Flags()), 0);
  }

  // Source duplicates are dropped by exact text. The second /m/a.wav is ignored, but /m/A.wav
  // differs in case and stays, giving a count of 2. Quelle ends every entry with a NUL, and the
  // destination list keeps both /x/ entries.
  void sourceListKeepsExactTextsOnce() {
    CSHFileOp op;
    op.AddSourceFile("/m/a.wav");
    op.AddSourceFile("/m/a.wav");
    op.AddSourceFile("/m/A.wav");
    QCOMPARE(op.CountSourceFile(), 2);
    QVERIFY(op.IfInSourceList("/m/A.wav"));
    QVERIFY(!op.IfInSourceList("/m/b.wav"));
    QCOMPARE(op.Quelle(), QString("/m/a.wav") + QChar(0) + "/m/A.wav" + QChar(0));
    op.AddDestFile("/x/");
    op.AddDestFile("/x/");
    QCOMPARE(op.Ziel(), QString("/x/") + QChar(0) + "/x/" + QChar(0));
    op.ClearSourceFiles();
    QCOMPARE(op.CountSourceFile(), 0);
  }

  // Copying leaves the source in place and makes one progress call for its one file. After
  // ClearSourceFiles the same destination serves the move, which removes the source.
  void copyAndMoveIntoAFolder() {
    WriteFile(src_ + "a.wav", "aaa");
    WriteFile(src_ + "b.wav", "bbb");
    ScriptedDialogs dialogs;
    CSHFileOp op;
    op.SetDialogs(&dialogs);
    op.AddSourceFile(src_ + "a.wav");
    op.AddDestFile(dst_);
    QVERIFY(op.CopyFiles());
    QCOMPARE(ReadFile(dst_ + "a.wav"), QByteArray("aaa"));
    QCOMPARE(ReadFile(src_ + "a.wav"), QByteArray("aaa"));
    QCOMPARE(dialogs.progressCalls, 1);

    op.ClearSourceFiles();
    op.AddSourceFile(src_ + "b.wav");
    QVERIFY(op.MoveFiles());
    QCOMPARE(ReadFile(dst_ + "b.wav"), QByteArray("bbb"));
    QVERIFY(!QFile::exists(src_ + "b.wav"));
    QVERIFY(dialogs.errors.isEmpty());
  }

  // Each row traces one collision on song.wav. Renaming keeps "old" and writes "new" to "song
  // (2).wav" without a question. With confirmation, Yes replaces the target, while No or Cancel
  // keep "old" and make CopyFiles return false. With confirmation off, the scripted No is never
  // asked and the target is replaced.
  void collisionOutcomes_data() {
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("renamedCopy");
    using A = FileOpDialogs::Answer;
    QTest::newRow("rename on collision") << true << true << int(A::Yes) << true << QByteArray("old") << QByteArray("new");
    QTest::newRow("confirm yes replaces") << false << true << int(A::Yes) << true << QByteArray("new") << QByteArray("<missing>");
    QTest::newRow("confirm no keeps, reports abort") << false << true << int(A::No) << false << QByteArray("old") << QByteArray("<missing>");
    QTest::newRow("cancel keeps, reports abort") << false << true << int(A::Cancel) << false << QByteArray("old") << QByteArray("<missing>");
    QTest::newRow("no confirmation replaces") << false << false << int(A::No) << true << QByteArray("new") << QByteArray("<missing>");
  }
  void collisionOutcomes() {
    QFETCH(bool, rename);
    QFETCH(bool, confirm);
    QFETCH(int, answer);
    QFETCH(bool, result);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, renamedCopy);
    WriteFile(src_ + "song.wav", "new");
    WriteFile(dst_ + "song.wav", "old");
    ScriptedDialogs dialogs;
    dialogs.answers = {FileOpDialogs::Answer(answer)};
    CSHFileOp op;
    op.SetDialogs(&dialogs);
    op.setRenameOnCollision(rename);
    op.setConfirmOperation(confirm);
    op.AddSourceFile(src_ + "song.wav");
    op.AddDestFile(dst_);
    QCOMPARE(op.CopyFiles(), result);
    QCOMPARE(ReadFile(dst_ + "song.wav"), target);
    QCOMPARE(ReadFile(dst_ + "song (2).wav"), renamedCopy);
    QCOMPARE(ReadFile(src_ + "song.wav"), QByteArray("new"));
    // A question is asked only on the confirm path without renaming, and then exactly once.
    QCOMPARE(dialogs.questions.size(), (!rename && confirm) ? 1 : 0);
    // No file with the .velmora-part suffix may remain in the destination after any of these
    // outcomes.
    QVERIFY(!QFile::exists(dst_ + "song.wav.velmora-part"));
  }

  // With undo allowed, deleting moves the file into Trash/files under the XDG_DATA_HOME that init
  // set, and writes a .trashinfo that names its Path. The one question is the default delete
  // confirmation.
  void deleteToTheTrashIsRestorable() {
    WriteFile(src_ + "gone.mp3", "music");
    ScriptedDialogs dialogs;
    CSHFileOp op;
    op.SetDialogs(&dialogs);
    op.setAllowUndo(true);
    op.AddSourceFile(src_ + "gone.mp3");
    QVERIFY(op.DeleteFiles());
    QVERIFY(!QFile::exists(src_ + "gone.mp3"));
    QCOMPARE(dialogs.questions.size(), 1);
    const QString trashed = dir_->filePath("xdg/Trash/files/gone.mp3");
    QCOMPARE(ReadFile(trashed), QByteArray("music"));
    const QByteArray info = ReadFile(dir_->filePath("xdg/Trash/info/gone.mp3.trashinfo"));
    QVERIFY2(info.contains("Path=") && info.contains("gone.mp3"), info.constData());
    // Restoring is moving the file back to the place its info names.
    QVERIFY(QFile::rename(trashed, src_ + "gone.mp3"));
    QCOMPARE(ReadFile(src_ + "gone.mp3"), QByteArray("music"));
  }

  // On the same op, a scripted No keeps the file and returns false. With confirmation off the file
  // is deleted, and because undo is off it does not land in the trash.
  void deleteOutcomes() {
    WriteFile(src_ + "x.wav", "x");
    ScriptedDialogs dialogs;
    CSHFileOp op;
    op.SetDialogs(&dialogs);
    op.AddSourceFile(src_ + "x.wav");
    dialogs.answers = {FileOpDialogs::Answer::No};
    QVERIFY(!op.DeleteFiles());
    QVERIFY(QFile::exists(src_ + "x.wav"));

    op.setConfirmOperation(false);
    QVERIFY(op.DeleteFiles());
    QVERIFY(!QFile::exists(src_ + "x.wav"));
    QVERIFY(!QDir(dir_->filePath("xdg/Trash/files")).exists("x.wav"));

    // A source that vanished meanwhile is an error.
    QVERIFY(!op.DeleteFiles());
    QCOMPARE(dialogs.errors.size(), 1);
  }

  // "*.wav" also matches the folder folder.wav. With directories excluded only one.wav is copied;
  // with them included, the folder is copied together with its contents.
  void filesOnlyWildcardSkipsFolders() {
    WriteFile(src_ + "one.wav", "1");
    QDir().mkpath(src_ + "folder.wav");
    WriteFile(src_ + "folder.wav/inner.txt", "i");
    ScriptedDialogs dialogs;
    CSHFileOp op;
    op.SetDialogs(&dialogs);
    op.AddSourceFile(src_ + "*.wav");
    op.AddDestFile(dst_);
    op.setIncludeDirectories(false);
    QVERIFY(op.CopyFiles());
    QVERIFY(QFile::exists(dst_ + "one.wav"));
    QVERIFY(!QFileInfo::exists(dst_ + "folder.wav"));

    op.setIncludeDirectories(true);
    op.setConfirmOperation(false);
    QVERIFY(op.CopyFiles());
    QCOMPARE(ReadFile(dst_ + "folder.wav/inner.txt"), QByteArray("i"));
  }

  // Two sources go to a destination folder that does not exist. Answering No to the make-folder
  // question aborts without creating it. With that confirmation off, the folder is created and
  // b.wav arrives in it.
  void missingFolderIsCreatedAfterAsking() {
    WriteFile(src_ + "a.wav", "a");
    WriteFile(src_ + "b.wav", "b");
    ScriptedDialogs dialogs;
    CSHFileOp op;
    op.SetDialogs(&dialogs);
    op.AddSourceFile(src_ + "a.wav");
    op.AddSourceFile(src_ + "b.wav");
    op.AddDestFile(dst_ + "new");
    dialogs.answers = {FileOpDialogs::Answer::No};
    QVERIFY(!op.CopyFiles());
    QVERIFY(!QFileInfo::exists(dst_ + "new"));

    op.setConfirmMakeDir(false);
    QVERIFY(op.CopyFiles());
    QCOMPARE(ReadFile(dst_ + "new/b.wav"), QByteArray("b"));
  }

  // The cancel on progress call 1 stops the copy after f0.wav. The rerun has confirmation off, so
  // the existing f0.wav causes no question, and silent mode makes no progress calls at all.
  void progressAndSilence() {
    for (int i = 0; i < 3; ++i) WriteFile(src_ + QString("f%1.wav").arg(i), "f");
    ScriptedDialogs dialogs;
    dialogs.cancelAtProgress = 1;
    CSHFileOp op;
    op.SetDialogs(&dialogs);
    op.AddSourceFile(src_ + "*.wav");
    op.AddDestFile(dst_);
    QVERIFY2(!op.CopyFiles(), "cancelling the progress is an abort");
    QVERIFY(QFile::exists(dst_ + "f0.wav"));
    QVERIFY(!QFile::exists(dst_ + "f1.wav"));

    ScriptedDialogs quiet;
    op.SetDialogs(&quiet);
    op.setSilentMode(true);
    op.setConfirmOperation(false);
    QVERIFY(op.CopyFiles());
    QCOMPARE(quiet.progressCalls, 0);
    QVERIFY(QFile::exists(dst_ + "f2.wav"));
  }

  // A bare destination name renames within the source's folder, and a name that is already taken
  // fails and leaves that file intact. Two sources with two destinations set the multi-destination
  // flag and pair up in order.
  void renameAndMultipleDestinations() {
    WriteFile(src_ + "a.wav", "a");
    WriteFile(src_ + "b.wav", "b");
    WriteFile(src_ + "taken.wav", "t");
    ScriptedDialogs dialogs;
    CSHFileOp op;
    op.SetDialogs(&dialogs);
    op.AddSourceFile(src_ + "a.wav");
    op.AddDestFile("renamed.wav");
    QVERIFY(op.RenameFiles());
    QCOMPARE(ReadFile(src_ + "renamed.wav"), QByteArray("a"));

    op.ClearSourceFiles();
    op.ClearDestFiles();
    op.AddSourceFile(src_ + "b.wav");
    op.AddDestFile(src_ + "taken.wav");
    QVERIFY2(!op.RenameFiles(), "renaming onto an existing name fails");
    QCOMPARE(ReadFile(src_ + "taken.wav"), QByteArray("t"));

    op.ClearSourceFiles();
    op.ClearDestFiles();
    op.AddSourceFile(src_ + "renamed.wav");
    op.AddSourceFile(src_ + "taken.wav");
    op.AddDestFile(dst_ + "first.wav");
    op.AddDestFile(dst_ + "second.wav");
    QVERIFY(op.Flags() & velmora::kFofMultiDestFiles);
    QVERIFY(op.CopyFiles());
    QCOMPARE(ReadFile(dst_ + "first.wav"), QByteArray("a"));
    QCOMPARE(ReadFile(dst_ + "second.wav"), QByteArray("t"));
  }

  // Moving a file into its own folder fails and leaves the file in place. Copying it there creates
  // "a (2).wav" even though RenameOnCollision is off.
  void moveOntoItselfFailsAndCopyMakesASecondFile() {
    WriteFile(src_ + "a.wav", "a");
    ScriptedDialogs dialogs;
    CSHFileOp op;
    op.SetDialogs(&dialogs);
    op.AddSourceFile(src_ + "a.wav");
    op.AddDestFile(src_);
    QVERIFY(!op.MoveFiles());
    QCOMPARE(ReadFile(src_ + "a.wav"), QByteArray("a"));
    QVERIFY(op.CopyFiles());
    QCOMPARE(ReadFile(src_ + "a (2).wav"), QByteArray("a"));
  }

 private:
  // Held in a unique_ptr so init can replace it for each test, which deletes the previous folder.
  std::unique_ptr<QTemporaryDir> dir_;
  QString src_, dst_;
};

// QTEST_MAIN supplies main(). The .moc include is needed because FileOpTest is a Q_OBJECT class
// declared inside this .cpp file.
QTEST_MAIN(FileOpTest)
#include "browser_file_op_test.moc"

// File operations on real temporary folders, with scripted answers to the dialogs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <deque>

#include "core/browser/file_operation.h"

using velmora::FileOperation;
using velmora::FileOperationDialogs;

namespace {

// Answers each confirmation from a queue, records every question and error text, and counts
// progress calls so a test can check how often the operation asked or reported. It can also return
// false from one chosen progress call, which the operation treats as the user cancelling.
class ScriptedDialogs : public FileOperationDialogs {
 public:
  std::deque<Answer> answers;  // given in order; Yes when the script runs out
  // Each question text, in the order asked; tests compare its size to count how many confirmations
  // the operation needed.
  QStringList questions;
  QStringList errors;
  int progressCalls = 0;
  // With the default -1 no call ever matches, so progress never cancels; with 1, the second
  // progress call returns false.
  int cancelAtProgress = -1;  // the progress call (0-based) at which the user cancels

  // An empty queue answers Yes, so a test that scripts no answers accepts every question the
  // operation asks.
  Answer confirm(const QString&, const QString& question) override {
    questions << question;
    if (answers.empty()) return Answer::Yes;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  bool progress(const QString&, int, int, const QString&) override {
    // The comparison uses the count before the increment, so calls are numbered from 0: with
    // cancelAtProgress 1, call 0 returns true and call 1 returns false.
    return progressCalls++ != cancelAtProgress;
  }
  void progressDone() override {}
  void error(const QString&, const QString& text) override { errors << text; }
};

// Creates or truncates the file and writes the whole content; the QFile closes it when it goes out
// of scope, so the bytes are on disk before the next step reads them.
void WriteFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
  f.write(content);
}

// Returns the marker "<missing>" for a file that cannot be opened, so a data row can expect
// absence with the same QByteArray comparison it uses for content.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll();
}

// Records the order of questions and progress calls.
class OrderDialogs : public FileOperationDialogs {
 public:
  // One entry per call: "question", "progress", "done" or "error: " plus the text, so a test can
  // compare the whole sequence at once.
  QStringList calls;
  // The single answer given to every question; tests change it between runs on the same operation.
  Answer answer = Answer::Yes;
  Answer confirm(const QString&, const QString&) override {
    calls << "question";
    return answer;
  }
  bool progress(const QString&, int, int, const QString&) override {
    calls << "progress";
    return true;
  }
  void progressDone() override { calls << "done"; }
  void error(const QString&, const QString& text) override { calls << "error: " + text; }
};

}  // namespace

// Every test gets a fresh temporary folder from init; src_ and dst_ end with a slash, so a file
// name can be appended directly.
class FileOpTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs init before each test function; the new QTemporaryDir replaces the previous one,
  // whose destructor removes the old folder.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    src_ = dir_->filePath("src/");
    dst_ = dir_->filePath("dst/");
    QDir().mkpath(src_);
    QDir().mkpath(dst_);
    // The trash of this test lives in its own folder on the same file system.
    qputenv("XDG_DATA_HOME", dir_->filePath("xdg").toUtf8());
    // Only the data home itself is made; the Trash folders below it must be created by the delete
    // itself, which deleteToTheTrashIsRestorable relies on.
    QDir().mkpath(dir_->filePath("xdg"));
  }

  // Each row changes exactly one property from its default: the property number picks the case in
  // the switch below, and expected is the whole flags() value then, e.g. row "SilentMode" calls
  // setSilentMode(true) and expects 0x0004.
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
    FileOperation op;
    switch (property) {
      case 1: op.setAllowUndo(true); break;
      case 2: op.setConfirmMakeDir(false); break;
      case 3: op.setConfirmOperation(false); break;
      case 4: op.setCustomText("Copying music"); break;
      case 5: op.setIncludeDirectories(false); break;
      case 6: op.setRenameOnCollision(true); break;
      case 7: op.setSilentMode(true); break;
      // The flag of this row comes from the number of targets rather than from a setter;
      // oneDestinationIsNotMultiDest checks that a single target leaves it off.
      case 8: op.addTarget("/a"); op.addTarget("/b"); break;
      default: break;
    }
    QCOMPARE(int(op.flags()), expected);
    // Only the CustomText row also checks that the custom text replaces the title shown for a
    // copy.
    if (property == 4) QCOMPARE(op.progressTitle(velmora::kFoCopy), QString("Copying music"));
  }

  void oneDestinationIsNotMultiDest() {
    FileOperation op;
    op.addTarget("/a");
    QCOMPARE(int(op.flags()), 0);
  }

  // Sources drop exact duplicates but keep names that differ only in case; targets keep even exact
  // duplicates.
  void sourceListKeepsExactTextsOnce() {
    FileOperation op;
    op.addSource("/m/a.wav");
    op.addSource("/m/a.wav");
    op.addSource("/m/A.wav");
    // "/m/a.wav" added twice plus "/m/A.wav" gives 2: the second add of the same text is ignored.
    QCOMPARE(op.sourceCount(), 2);
    QVERIFY(op.containsSource("/m/A.wav"));
    QVERIFY(!op.containsSource("/m/b.wav"));
    // sources() joins the entries in the order added, each followed by a NUL character.
    QCOMPARE(op.sources(), QString("/m/a.wav") + QChar(0) + "/m/A.wav" + QChar(0));
    op.addTarget("/x/");
    op.addTarget("/x/");
    // Both identical targets are kept, unlike the duplicate source above.
    QCOMPARE(op.targets(), QString("/x/") + QChar(0) + "/x/" + QChar(0));
    op.clearSources();
    QCOMPARE(op.sourceCount(), 0);
  }

  // The same operation is reused: after clearSources the target folder stays set, so the move goes
  // to dst_ as well.
  void copyAndMoveIntoAFolder() {
    WriteFile(src_ + "a.wav", "aaa");
    WriteFile(src_ + "b.wav", "bbb");
    ScriptedDialogs dialogs;
    FileOperation op;
    op.setDialogs(&dialogs);
    op.addSource(src_ + "a.wav");
    op.addTarget(dst_);
    QVERIFY(op.copyFiles());
    QCOMPARE(ReadFile(dst_ + "a.wav"), QByteArray("aaa"));
    QCOMPARE(ReadFile(src_ + "a.wav"), QByteArray("aaa"));
    // One file copied gives exactly one progress call.
    QCOMPARE(dialogs.progressCalls, 1);

    op.clearSources();
    op.addSource(src_ + "b.wav");
    QVERIFY(op.moveFiles());
    QCOMPARE(ReadFile(dst_ + "b.wav"), QByteArray("bbb"));
    QVERIFY(!QFile::exists(src_ + "b.wav"));
    QVERIFY(dialogs.errors.isEmpty());
  }

  // For each destination and for both copy and move, the operation must fail with one error and
  // write nothing.
  void folderIntoItselfIsRefusedAtOnce() {
    QDir().mkpath(src_ + "A/inner");
    WriteFile(src_ + "A/song.wav", "sss");
    // The folder itself, a folder inside it, and the same inner folder written with "./" and
    // without a trailing slash, which must still be recognised as inside the source.
    for (const QString& destination : {src_ + "A/", src_ + "A/inner/", src_ + "./A/inner"}) {
      for (const bool move : {false, true}) {
        ScriptedDialogs dialogs;
        FileOperation op;
        op.setDialogs(&dialogs);
        op.addSource(src_ + "A");
        op.addTarget(destination);
        QVERIFY2(!(move ? op.moveFiles() : op.copyFiles()), qPrintable(destination));
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY2(dialogs.errors.front().contains("inside the source folder"),
                 qPrintable(dialogs.errors.front()));
        // Neither a nested copy nor a moved folder exists, and the source file keeps its content.
        QVERIFY(!QFileInfo::exists(src_ + "A/A"));
        QVERIFY(!QFileInfo::exists(src_ + "A/inner/A"));
        QCOMPARE(ReadFile(src_ + "A/song.wav"), QByteArray("sss"));
      }
    }
    // Beside itself is fine.
    ScriptedDialogs dialogs;
    FileOperation op;
    op.setDialogs(&dialogs);
    op.addSource(src_ + "A");
    op.addTarget(dst_);
    QVERIFY(op.copyFiles());
    QCOMPARE(ReadFile(dst_ + "A/song.wav"), QByteArray("sss"));
  }

  // renamedCopy is what "song (2).wav" holds after the copy, or "<missing>" when no second name
  // was made.
  void collisionOutcomes_data() {
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("renamedCopy");
    using A = FileOperationDialogs::Answer;
    // With rename on collision no question is asked and the new copy takes the name "song
    // (2).wav", leaving the old file as it was.
    QTest::newRow("rename on collision") << true << true << int(A::Yes) << true << QByteArray("old") << QByteArray("new");
    QTest::newRow("confirm yes replaces") << false << true << int(A::Yes) << true << QByteArray("new") << QByteArray("<missing>");
    // A declined replace keeps the old file and makes copyFiles return false.
    QTest::newRow("confirm no keeps, reports abort") << false << true << int(A::No) << false << QByteArray("old") << QByteArray("<missing>");
    QTest::newRow("cancel keeps, reports abort") << false << true << int(A::Cancel) << false << QByteArray("old") << QByteArray("<missing>");
    // Confirmation off: the scripted No is never asked for, so the old file is replaced.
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
    // One scripted answer; any later question would get Yes from the empty queue.
    dialogs.answers = {FileOperationDialogs::Answer(answer)};
    FileOperation op;
    op.setDialogs(&dialogs);
    op.setRenameOnCollision(rename);
    op.setConfirmOperation(confirm);
    op.addSource(src_ + "song.wav");
    op.addTarget(dst_);
    QCOMPARE(op.copyFiles(), result);
    QCOMPARE(ReadFile(dst_ + "song.wav"), target);
    QCOMPARE(ReadFile(dst_ + "song (2).wav"), renamedCopy);
    QCOMPARE(ReadFile(src_ + "song.wav"), QByteArray("new"));
    // A question is asked only when renaming is off and confirmation is on.
    QCOMPARE(dialogs.questions.size(), (!rename && confirm) ? 1 : 0);
    // No partial file with the ".velmora-part" suffix is left in the target folder, whatever the
    // outcome.
    QVERIFY(!QFile::exists(dst_ + "song.wav.velmora-part"));
  }

  // With undo allowed the file goes to the trash under the XDG_DATA_HOME set by init; confirmation
  // is on by default, so one question is asked.
  void deleteToTheTrashIsRestorable() {
    WriteFile(src_ + "gone.mp3", "music");
    ScriptedDialogs dialogs;
    FileOperation op;
    op.setDialogs(&dialogs);
    op.setAllowUndo(true);
    op.addSource(src_ + "gone.mp3");
    QVERIFY(op.deleteFiles());
    QVERIFY(!QFile::exists(src_ + "gone.mp3"));
    QCOMPARE(dialogs.questions.size(), 1);
    const QString trashed = dir_->filePath("xdg/Trash/files/gone.mp3");
    QCOMPARE(ReadFile(trashed), QByteArray("music"));
    const QByteArray info = ReadFile(dir_->filePath("xdg/Trash/info/gone.mp3.trashinfo"));
    // The .trashinfo file names the original path, which is what restoring below relies on.
    QVERIFY2(info.contains("Path=") && info.contains("gone.mp3"), info.constData());
    // Restoring is moving the file back to the place its info names.
    QVERIFY(QFile::rename(trashed, src_ + "gone.mp3"));
    QCOMPARE(ReadFile(src_ + "gone.mp3"), QByteArray("music"));
  }

  void trashIsMadeInTheDataHomeNeverInTheWorkingFolder() {
    // A home without ~/.local/share and no XDG_DATA_HOME: the trash is made there, with
    // files/ and info/, and nothing appears in the folder the program runs in.
    const QString home = dir_->filePath("home");
    const QString work = dir_->filePath("work");
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(work));
    // HOME and the working folder are saved so they can be put back before any check can end the
    // test early.
    const QByteArray savedHome = qgetenv("HOME");
    const QString savedWork = QDir::currentPath();
    qputenv("HOME", home.toUtf8());
    qunsetenv("XDG_DATA_HOME");
    // Working in an empty folder makes it visible if the trash is created relative to the current
    // folder.
    QVERIFY(QDir::setCurrent(work));
    WriteFile(src_ + "old song.mp3", "music");
    FileOperation op;
    ScriptedDialogs dialogs;
    op.setDialogs(&dialogs);
    op.setAllowUndo(true);
    op.addSource(src_ + "old song.mp3");
    const bool done = op.deleteFiles();
    // Restored right after the delete, before the checks: a failing QVERIFY returns from the test
    // and would otherwise leave HOME and the working folder changed. XDG_DATA_HOME is not restored
    // here; init sets it again before the next test.
    QDir::setCurrent(savedWork);
    qputenv("HOME", savedHome);
    QVERIFY2(done, qPrintable(dialogs.errors.join('\n')));
    QVERIFY(!QFile::exists(src_ + "old song.mp3"));
    const QString trash = home + "/.local/share/Trash/";
    QCOMPARE(ReadFile(trash + "files/old song.mp3"), QByteArray("music"));
    const QByteArray info = ReadFile(trash + "info/old song.mp3.trashinfo");
    // The info begins with the group header and the source path percent-encoded with '/' kept, so
    // the space in "old song.mp3" appears as %20.
    QVERIFY2(info.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(src_ + "old song.mp3", "/")),
             info.constData());
    QVERIFY(info.contains("\nDeletionDate="));
    // Nothing was created in the working folder.
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // A second file of the same name gets a name of its own in the trash.
    WriteFile(src_ + "old song.mp3", "second");
    // HOME was restored above, so it is pointed at the test home again for the second delete.
    qputenv("HOME", home.toUtf8());
    FileOperation again;
    again.setDialogs(&dialogs);
    again.setAllowUndo(true);
    again.addSource(src_ + "old song.mp3");
    QVERIFY(again.deleteFiles());
    qputenv("HOME", savedHome);
    // The second file of the same name is stored as "old song.mp3.2", with the info file "old
    // song.mp3.2.trashinfo" beside the first.
    QCOMPARE(ReadFile(trash + "files/old song.mp3.2"), QByteArray("second"));
    QVERIFY(QFile::exists(trash + "info/old song.mp3.2.trashinfo"));
  }

  void withoutATrashDeletingForGoodIsAskedFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("kept");
    QTest::newRow("no keeps the file") << int(FileOperationDialogs::Answer::No) << true;
    QTest::newRow("yes deletes it") << int(FileOperationDialogs::Answer::Yes) << false;
  }

  // With no trash possible, deleting cannot be undone, so the question is asked even with
  // confirmation off; the answer decides both the result and whether the file stays.
  void withoutATrashDeletingForGoodIsAskedFirst() {
    QFETCH(int, answer);
    QFETCH(bool, kept);
    // The data home is a file: no trash can be made in it.
    WriteFile(dir_->filePath("not-a-folder"), "x");
    // Pointing the data home at a regular file makes creating the Trash folder below it fail.
    qputenv("XDG_DATA_HOME", dir_->filePath("not-a-folder").toUtf8());
    WriteFile(src_ + "x.wav", "wave");
    FileOperation op;
    OrderDialogs dialogs;
    dialogs.answer = FileOperationDialogs::Answer(answer);
    op.setDialogs(&dialogs);
    op.setAllowUndo(true);
    op.setConfirmOperation(false);  // asked all the same: nothing could bring it back
    op.addSource(src_ + "x.wav");
    QCOMPARE(op.deleteFiles(), !kept);
    QCOMPARE(QFile::exists(src_ + "x.wav"), kept);
    QCOMPARE(dialogs.calls.count("question"), 1);
    // The file used as data home is left as a file; no folder replaced it.
    QVERIFY(QFileInfo(dir_->filePath("not-a-folder")).isFile());
  }

  // On a collision the replace question comes before any progress, and "done" ends the run in both
  // the accepted and the declined case.
  void replaceQuestionComesBeforeTheProgress() {
    WriteFile(src_ + "song.wav", "new");
    WriteFile(dst_ + "song.wav", "old");
    FileOperation op;
    OrderDialogs dialogs;
    op.setDialogs(&dialogs);
    op.addSource(src_ + "song.wav");
    op.addTarget(dst_);
    QVERIFY(op.copyFiles());
    QCOMPARE(dialogs.calls, QStringList({"question", "progress", "done"}));
    QCOMPARE(ReadFile(dst_ + "song.wav"), QByteArray("new"));
    // Declined: no progress at all for the skipped item.
    dialogs.calls.clear();
    dialogs.answer = FileOperationDialogs::Answer::No;
    WriteFile(src_ + "song.wav", "newer");
    // Declining the only item makes copyFiles return false; progressDone is still called, but
    // progress never is.
    QVERIFY(!op.copyFiles());
    QCOMPARE(dialogs.calls, QStringList({"question", "done"}));
    QCOMPARE(ReadFile(dst_ + "song.wav"), QByteArray("new"));
  }

  // Three runs on the same operation: declined, deleted for good, then deleting a source that no
  // longer exists.
  void deleteOutcomes() {
    WriteFile(src_ + "x.wav", "x");
    ScriptedDialogs dialogs;
    FileOperation op;
    op.setDialogs(&dialogs);
    op.addSource(src_ + "x.wav");
    dialogs.answers = {FileOperationDialogs::Answer::No};
    QVERIFY(!op.deleteFiles());
    QVERIFY(QFile::exists(src_ + "x.wav"));

    // Undo is not allowed here, so with confirmation off the file is removed directly and nothing
    // reaches the trash.
    op.setConfirmOperation(false);
    QVERIFY(op.deleteFiles());
    QVERIFY(!QFile::exists(src_ + "x.wav"));
    QVERIFY(!QDir(dir_->filePath("xdg/Trash/files")).exists("x.wav"));

    // A source that vanished meanwhile is an error.
    QVERIFY(!op.deleteFiles());
    QCOMPARE(dialogs.errors.size(), 1);
  }

  // The pattern "*.wav" also matches the folder "folder.wav"; IncludeDirectories decides whether
  // that folder is copied.
  void filesOnlyWildcardSkipsFolders() {
    WriteFile(src_ + "one.wav", "1");
    QDir().mkpath(src_ + "folder.wav");
    WriteFile(src_ + "folder.wav/inner.txt", "i");
    ScriptedDialogs dialogs;
    FileOperation op;
    op.setDialogs(&dialogs);
    op.addSource(src_ + "*.wav");
    op.addTarget(dst_);
    op.setIncludeDirectories(false);
    QVERIFY(op.copyFiles());
    QVERIFY(QFile::exists(dst_ + "one.wav"));
    QVERIFY(!QFileInfo::exists(dst_ + "folder.wav"));

    op.setIncludeDirectories(true);
    // one.wav already exists in dst_ from the first run; with confirmation off it is replaced
    // without a question.
    op.setConfirmOperation(false);
    QVERIFY(op.copyFiles());
    QCOMPARE(ReadFile(dst_ + "folder.wav/inner.txt"), QByteArray("i"));
  }

  // The target folder does not exist yet: the first run declines creating it, the second skips the
  // question.
  void missingFolderIsCreatedAfterAsking() {
    WriteFile(src_ + "a.wav", "a");
    WriteFile(src_ + "b.wav", "b");
    ScriptedDialogs dialogs;
    FileOperation op;
    op.setDialogs(&dialogs);
    op.addSource(src_ + "a.wav");
    op.addSource(src_ + "b.wav");
    op.addTarget(dst_ + "new");
    dialogs.answers = {FileOperationDialogs::Answer::No};
    // The scripted No answers the make-folder question, so nothing is copied and the folder is not
    // made.
    QVERIFY(!op.copyFiles());
    QVERIFY(!QFileInfo::exists(dst_ + "new"));

    op.setConfirmMakeDir(false);
    QVERIFY(op.copyFiles());
    // Both sources land in the created folder; the check uses the second one.
    QCOMPARE(ReadFile(dst_ + "new/b.wav"), QByteArray("b"));
  }

  // cancelAtProgress 1: progress call 0 copies f0.wav, call 1 returns false, so f1.wav is never
  // written and copyFiles reports the abort.
  void progressAndSilence() {
    for (int i = 0; i < 3; ++i) WriteFile(src_ + QString("f%1.wav").arg(i), "f");
    ScriptedDialogs dialogs;
    dialogs.cancelAtProgress = 1;
    FileOperation op;
    op.setDialogs(&dialogs);
    op.addSource(src_ + "*.wav");
    op.addTarget(dst_);
    QVERIFY2(!op.copyFiles(), "cancelling the progress is an abort");
    QVERIFY(QFile::exists(dst_ + "f0.wav"));
    QVERIFY(!QFile::exists(dst_ + "f1.wav"));

    ScriptedDialogs quiet;
    op.setDialogs(&quiet);
    // Silent mode makes no progress calls at all, and confirmation off lets the existing f0.wav be
    // replaced without asking.
    op.setSilentMode(true);
    op.setConfirmOperation(false);
    QVERIFY(op.copyFiles());
    QCOMPARE(quiet.progressCalls, 0);
    QVERIFY(QFile::exists(dst_ + "f2.wav"));
  }

  // A target without a folder renames within the source's folder, so "renamed.wav" appears in
  // src_.
  void renameAndMultipleDestinations() {
    WriteFile(src_ + "a.wav", "a");
    WriteFile(src_ + "b.wav", "b");
    WriteFile(src_ + "taken.wav", "t");
    ScriptedDialogs dialogs;
    FileOperation op;
    op.setDialogs(&dialogs);
    op.addSource(src_ + "a.wav");
    op.addTarget("renamed.wav");
    QVERIFY(op.renameFiles());
    QCOMPARE(ReadFile(src_ + "renamed.wav"), QByteArray("a"));

    op.clearSources();
    op.clearTargets();
    op.addSource(src_ + "b.wav");
    op.addTarget(src_ + "taken.wav");
    // Renaming onto an existing name fails and leaves that file's content untouched.
    QVERIFY2(!op.renameFiles(), "renaming onto an existing name fails");
    QCOMPARE(ReadFile(src_ + "taken.wav"), QByteArray("t"));

    op.clearSources();
    op.clearTargets();
    op.addSource(src_ + "renamed.wav");
    op.addSource(src_ + "taken.wav");
    // With two targets the sources pair with targets in order: renamed.wav (holding "a") becomes
    // first.wav and taken.wav becomes second.wav.
    op.addTarget(dst_ + "first.wav");
    op.addTarget(dst_ + "second.wav");
    QVERIFY(op.flags() & velmora::kFofMultiDestFiles);
    QVERIFY(op.copyFiles());
    QCOMPARE(ReadFile(dst_ + "first.wav"), QByteArray("a"));
    QCOMPARE(ReadFile(dst_ + "second.wav"), QByteArray("t"));
  }

  // Moving a file into its own folder fails and leaves it in place, while copying there makes "a
  // (2).wav" even though rename on collision is not set.
  void moveOntoItselfFailsAndCopyMakesASecondFile() {
    WriteFile(src_ + "a.wav", "a");
    ScriptedDialogs dialogs;
    FileOperation op;
    op.setDialogs(&dialogs);
    op.addSource(src_ + "a.wav");
    op.addTarget(src_);
    QVERIFY(!op.moveFiles());
    QCOMPARE(ReadFile(src_ + "a.wav"), QByteArray("a"));
    QVERIFY(op.copyFiles());
    QCOMPARE(ReadFile(src_ + "a (2).wav"), QByteArray("a"));
  }

 private:
  // Owns the temporary folder of the current test; init replaces it before every test.
  std::unique_ptr<QTemporaryDir> dir_;
  QString src_, dst_;
};

QTEST_MAIN(FileOpTest)
#include "browser_file_operation_test.moc"

// The pane commands without a window: copy, cut, paste, copy to the target and delete on
// real temporary folders through a real FileOperation, with a recording stand-in for the
// window. The rules (CD-ROM target, same folder, delete only from the target pane) as a
// table of cases.
#include "core/browser/drives.h"
#include "core/browser/pane_commands.h"
#include "core/shell/texts.h"

#include <testsupport/tempdir.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace velmora;

namespace {

// Converts a filesystem path to a QString through its narrow string form; every folder under the
// temporary directory is built with it.
QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Creates or truncates the file and writes the content, which is "data" unless one is given; a
// failed open ends the whole run with qFatal, not only the current test function.
void Touch(const QString& path, const QByteArray& content = "data") {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(content);
}

// Lists only files, never folders, sorted by name ignoring case; the expected lists in the tables
// are written in this order, so old.mp3 comes before older.mp3 and then one.wav.
QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Every question answered yes; errors recorded.
struct YesDialogs : FileOperationDialogs {
  // Each error text reported by the file operation; pasteRules and deleteOnlyFromTheTargetPane end
  // by requiring this list to be empty.
  QStringList errors;
  Answer confirm(const QString&, const QString&) override { return Answer::Yes; }
  bool progress(const QString&, int, int, const QString&) override { return true; }
  void progressDone() override {}
  void error(const QString&, const QString& text) override { errors << text; }
};

// The window as the commands see it: two lists of entries read from the folders.
struct FakeWindow : PaneCommandsWindow {
  // Indexed by pane number, 0 the source and 1 the target as init sets them; paneEntries reads the
  // folder again on each call, so it reflects files as they are after an operation.
  QString folders[2];
  QStringList messages;
  // Pane numbers in call order, so a test can compare the exact sequence, such as {0, 1} after a
  // successful paste.
  QList<int> refreshed;
  bool playing = false;
  // Counts stopPlayback calls; tests set playing to true first and compare this count to see
  // whether a command stopped playback.
  int stops = 0;
  // These start values differ from the pane numbers 0 and 1 and from the -1 that rowAfterPaste can
  // return, so both a selectOnly call and its absence can be seen.
  int selectedPane = -1;
  int selectedRow = -2;

  void showMessage(const QString& text) override { messages << text; }
  bool isPlaying() const override { return playing; }
  void stopPlayback() override {
    playing = false;
    ++stops;
  }
  void refreshPane(int pane) override { refreshed << pane; }
  QStringList paneEntries(int pane) const override { return Names(folders[pane]); }
  void selectOnly(int pane, int row) override {
    selectedPane = pane;
    selectedRow = row;
  }
};

}  // namespace

class PaneCommandsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> dir_;
  // Each folder path ends with '/', so file names are appended directly, as in src_ + "one.wav".
  QString src_, dst_, cd_;
  // Owns the inventory that init installs through SetDriveInventory; cleanup clears the global
  // pointer before the next init replaces this object.
  std::unique_ptr<FixedDriveInventory> drives_;
  YesDialogs dialogs_;
  // One FileOperation serves every test function; init points it at the freshly reset dialogs_
  // each time.
  FileOperation operation_;
  FakeWindow window_;

 private slots:
  void init() {
    // init runs before each test function and each data row, so every case gets a new temporary
    // tree and files moved or deleted by one case never reach the next.
    dir_ = std::make_unique<testsupport::TempDir>();
    src_ = Str(dir_->path() / "source") + u'/';
    dst_ = Str(dir_->path() / "target") + u'/';
    cd_ = Str(dir_->path() / "cdrom") + u'/';
    for (const QString& d : {src_, dst_, cd_}) QVERIFY(QDir().mkpath(d));
    // Each source file holds its own name as content.
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) Touch(src_ + name, name);
    Touch(dst_ + "old.mp3", "old");
    Touch(dst_ + "older.mp3", "older");
    // Two drives: "/" as a fixed drive and the cdrom folder as a CD-ROM drive, so a paste into cd_
    // meets the CD-ROM rule.
    drives_ = std::make_unique<FixedDriveInventory>(std::vector<DriveInfo>{
        DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
        DriveInfo{cd_, DriveKind::CdRom, {}, {}, {}}});
    SetDriveInventory(drives_.get());
    // dialogs_ and window_ are reset by assignment in place; operation_ keeps the address of
    // dialogs_ and is given it again right after.
    dialogs_ = YesDialogs{};
    operation_.setDialogs(&dialogs_);
    window_ = FakeWindow{};
    window_.folders[0] = src_;
    window_.folders[1] = dst_;
  }
  // Clears the global inventory pointer before drives_ is destroyed or replaced.
  void cleanup() { SetDriveInventory(nullptr); }

  void pasteRules_data() {
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("target");  // "target", "cdrom" or "source"
    // A text number passed to LoadText; the shown message must start with that text. 0 means the
    // paste must show no message.
    QTest::addColumn<int>("message");     // expected message text, 0: none
    QTest::addColumn<QStringList>("sourceAfter");
    QTest::addColumn<QStringList>("targetAfter");
    // A copy leaves the source unchanged, and three.wav, which is not selected, never reaches the
    // target.
    QTest::newRow("copy") << false << "target" << 0
                          << QStringList{"one.wav", "three.wav", "two.wav"}
                          << QStringList{"old.mp3", "older.mp3", "one.wav", "two.wav"};
    // A cut removes the two selected files from the source and leaves only three.wav.
    QTest::newRow("cut moves") << true << "target" << 0 << QStringList{"three.wav"}
                               << QStringList{"old.mp3", "older.mp3", "one.wav", "two.wav"};
    // In the refused rows both folders stay exactly as init made them.
    QTest::newRow("onto a CD-ROM refused") << false << "cdrom" << 25000
                                           << QStringList{"one.wav", "three.wav", "two.wav"}
                                           << QStringList{"old.mp3", "older.mp3"};
    // The paste goes into src_ itself, so the target column is dst_ unchanged.
    QTest::newRow("into its own folder refused") << true << "source" << 25037
                                                 << QStringList{"one.wav", "three.wav", "two.wav"}
                                                 << QStringList{"old.mp3", "older.mp3"};
  }

  void pasteRules() {
    QFETCH(bool, cut);
    QFETCH(QString, target);
    QFETCH(int, message);
    QFETCH(QStringList, sourceAfter);
    QFETCH(QStringList, targetAfter);
    PaneCommands commands(operation_, window_);
    // Picks the paste folder from the row: cd_ for "cdrom", src_ for "source", and dst_ for
    // anything else.
    const QString into = target == u"cdrom" ? cd_ : target == u"source" ? src_ : dst_;
    // The commands get the source and paste folders here, before the copy or cut; the window's
    // folders stay src_ and dst_ in every row.
    commands.captureFolders(src_, into);
    // Pane 0 with plain names and fullPaths false, so the names are taken relative to the source
    // folder.
    const PaneSelection selection{0, {"one.wav", "two.wav"}, false};
    if (cut) commands.cut(selection, src_);
    else commands.copy(selection);
    // Before the paste: cutMode follows the command used, the first buffered entry is the first
    // selected name, and the operation holds both sources.
    QCOMPARE(commands.cutMode(), cut);
    QCOMPARE(commands.firstBuffered(), QStringLiteral("one.wav"));
    QCOMPARE(operation_.sourceCount(), 2);
    commands.paste();
    // A refused paste shows exactly one message and refreshes no pane.
    if (message != 0) {
      QCOMPARE(window_.messages.size(), 1);
      QVERIFY2(window_.messages.first().startsWith(LoadText(message)),
               qPrintable(window_.messages.first()));
      QVERIFY(window_.refreshed.isEmpty());
    } else {
      QVERIFY2(window_.messages.isEmpty(), qPrintable(window_.messages.join(u'\n')));
      // A successful paste refreshes the source pane and then the target pane, empties the
      // operation's sources and ends cut mode.
      QCOMPARE(window_.refreshed, QList<int>({0, 1}));
      QCOMPARE(operation_.sourceCount(), 0);
      QVERIFY(!commands.cutMode());
      // The first pasted entry is selected in the target pane.
      QCOMPARE(window_.selectedPane, 1);
      // The selected row is looked up in the target's file list; value() returns an empty string
      // for a row out of range, so a row of -1 fails this compare.
      QCOMPARE(Names(dst_).value(window_.selectedRow), QStringLiteral("one.wav"));
    }
    QCOMPARE(Names(src_), sourceAfter);
    QCOMPARE(Names(dst_), targetAfter);
    QVERIFY(dialogs_.errors.isEmpty());
  }

  // With playback running, a cut stops it exactly once and records the given folder as the source
  // folder.
  void cutStopsPlaybackFirst() {
    PaneCommands commands(operation_, window_);
    window_.playing = true;
    commands.cut({0, {"one.wav"}, false}, src_);
    QCOMPARE(window_.stops, 1);
    QCOMPARE(commands.sourceFolder(), src_);
  }

  // A search result is a full path in a folder that is neither pane's; copying it to the target
  // adds found.mp3 there, leaves the original in place and records dst_ as the target folder.
  void copyToTargetTakesSearchResultsAsFullPaths() {
    const QString elsewhere = Str(dir_->path() / "found") + u'/';
    QVERIFY(QDir().mkpath(elsewhere));
    Touch(elsewhere + "found.mp3", "found");
    PaneCommands commands(operation_, window_);
    commands.copyToTarget({0, {elsewhere + "found.mp3"}, true}, src_, dst_);
    QCOMPARE(Names(dst_), QStringList({"found.mp3", "old.mp3", "older.mp3"}));
    QCOMPARE(Names(elsewhere), QStringList({"found.mp3"}));
    QCOMPARE(commands.targetFolder(), dst_);
  }

  // Copying an empty selection buffers nothing, so the paste refreshes no pane and the target
  // keeps its two files.
  void emptySelectionPastesNothing() {
    PaneCommands commands(operation_, window_);
    commands.captureFolders(src_, dst_);
    commands.copy({0, {}, false});
    commands.paste();
    QVERIFY(window_.refreshed.isEmpty());
    QCOMPARE(Names(dst_), QStringList({"old.mp3", "older.mp3"}));
  }

  void deleteOnlyFromTheTargetPane_data() {
    // activePane is the pane with the focus; the selection passed is always from pane 1.
    QTest::addColumn<int>("activePane");
    QTest::addColumn<QStringList>("targetAfter");
    QTest::newRow("target pane deletes") << 1 << QStringList{"older.mp3"};
    QTest::newRow("source pane deletes nothing") << 0 << QStringList{"old.mp3", "older.mp3"};
  }

  void deleteOnlyFromTheTargetPane() {
    QFETCH(int, activePane);
    QFETCH(QStringList, targetAfter);
    // The trash of a scratch home, so the test never touches the user's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Str(dir_->path() / "data")));
    PaneCommands commands(operation_, window_);
    window_.playing = true;
    // Both rows pass the same target-pane selection, so only the active pane decides: with pane 0
    // active nothing is deleted, playback keeps running and no pane is refreshed.
    commands.deleteSelection(activePane, {1, {"old.mp3"}, false}, src_, dst_);
    QCOMPARE(Names(dst_), targetAfter);
    QCOMPARE(window_.stops, activePane == 1 ? 1 : 0);
    // When the target pane is active, only that pane is refreshed.
    QCOMPARE(window_.refreshed, activePane == 1 ? QList<int>{1} : QList<int>{});
    QVERIFY(dialogs_.errors.isEmpty());
  }

  // Matching ignores case and, for a full path, uses the file name after the last folder; no match
  // and an empty name both give -1.
  void rowAfterPaste_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("row");
    QTest::newRow("exact") << QStringList{"a.mp3", "b.mp3"} << "b.mp3" << 1;
    QTest::newRow("any case") << QStringList{"a.mp3", "B.MP3"} << "b.mp3" << 1;
    QTest::newRow("search result path contains the name")
        << QStringList{"x.mp3", "found.mp3"} << "/music/found.mp3" << 1;
    QTest::newRow("none") << QStringList{"a.mp3"} << "z.mp3" << -1;
    QTest::newRow("nothing buffered") << QStringList{"a.mp3"} << QString() << -1;
  }

  // rowAfterPaste is static, so it is checked without a PaneCommands object.
  void rowAfterPaste() {
    QFETCH(QStringList, entries);
    QFETCH(QString, first);
    QFETCH(int, row);
    QCOMPARE(PaneCommands::rowAfterPaste(entries, first), row);
  }
};

// GUI-less test main: no widgets are created in this file.
QTEST_GUILESS_MAIN(PaneCommandsTest)
#include "browser_pane_commands_test.moc"

// The browser's state without a window, on real temporary folders and a fake drive
// inventory: the active and remembered pane through presses, focus changes and rescans;
// entries as paths in the folder and search views; folder and drive changes with the
// second look at a drive that is not ready; the drive list's entry for a folder.
#include "core/browser/browser_session.h"
#include "core/browser/drives.h"
#include "core/shell/program_paths.h"
#include "core/shell/texts.h"

#include <testsupport/tempdir.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace velmora;

namespace {

// Converts a filesystem path to a QString through its narrow string form.
QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Joins pane numbers with commas, so {1, 0, 1} gives "1,0,1" and an empty list gives "".
QString Joined(const std::vector<int>& panes) {
  QStringList parts;
  for (int pane : panes) parts << QString::number(pane);
  return parts.join(u',');
}

}  // namespace

class BrowserSessionTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> dir_;
  // Ends with '/', so relative names are appended directly.
  QString base_;
  std::unique_ptr<FixedDriveInventory> drives_;

  // Writes one byte, so the file exists and is not empty.
  void WriteFile(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write("x") == 1);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<testsupport::TempDir>();
    base_ = Str(dir_->path()) + u'/';
    // The tree for every test: wav/sub, mp3 and program folders, plus wav/a.wav.
    for (const char* folder : {"wav/sub", "mp3", "program"}) QVERIFY(QDir().mkpath(base_ + folder));
    WriteFile(base_ + "wav/a.wav");
    // The program folder lies inside the temporary tree.
    SetProgramFolder(base_ + "program/");
    drives_ = std::make_unique<FixedDriveInventory>(
        std::vector<DriveInfo>{DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}}});
    SetDriveInventory(drives_.get());
  }
  void cleanup() {
    SetDriveInventory(nullptr);
    // The temporary tree is removed after each test function.
    dir_.reset();
  }

  // A script of events: "p0"/"p1" a press in a file list, "d" the window losing the focus,
  // "b" a rescan tick in the background, "f" one in the foreground.
  void rescanReturnsToTheRememberedPane_data() {
    // Steps separated by blanks, run in order by rescanReturnsToTheRememberedPane.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("lastRefresh");  // panes re-read by the last "f"
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("pending");
    QTest::newRow("nothing pending") << "p1 f" << "" << 1 << false;
    QTest::newRow("background only marks") << "p1 b" << "" << 1 << true;
    // A foreground tick after a background one re-reads pane 1, pane 0 and then the active pane;
    // the next foreground tick re-reads nothing.
    QTest::newRow("back in front re-reads all") << "p1 b f" << "1,0,1" << 1 << false;
    QTest::newRow("only once") << "p1 b f f" << "" << 1 << false;
    // A press in pane 0 after the focus loss makes it the active pane, and it is the one re-read
    // last.
    QTest::newRow("press in a dialog's time wins") << "p1 d b p0 f" << "1,0,0" << 0 << false;
    QTest::newRow("focus loss remembers the active pane") << "p0 p1 d b f" << "1,0,1" << 1 << false;
    QTest::newRow("source stays source") << "p0 b b f" << "1,0,0" << 0 << false;
  }
  void rescanReturnsToTheRememberedPane() {
    QFETCH(QString, script);
    QFETCH(QString, lastRefresh);
    QFETCH(int, active);
    QFETCH(bool, pending);
    BrowserSession session;
    QString refreshed;
    for (const QString& step : script.split(u' ')) {
      // The arguments are pane, entry count and row, as aPressKeepsTheRowOfAListWithEntries shows.
      if (step == u"p0") session.pressFileList(0, 3, 1);
      else if (step == u"p1") session.pressFileList(1, 3, 2);
      else if (step == u"d") session.windowDeactivated();
      else if (step == u"b") QVERIFY(session.rescanTick(false).empty());
      else if (step == u"f") refreshed = Joined(session.rescanTick(true));
    }
    // Only the result of the last "f" step is kept; with no "f" it stays empty.
    QCOMPARE(refreshed, lastRefresh);
    QCOMPARE(session.activePane(), active);
    QCOMPARE(session.rescanPending(), pending);
  }

  void aPressKeepsTheRowOfAListWithEntries() {
    BrowserSession session;
    // The third argument becomes the saved row; with zero entries the row -1 is not saved and 2
    // remains.
    session.pressFileList(1, 4, 2);
    QCOMPARE(session.pane(1).savedRow(), 2);
    session.pressFileList(1, 0, -1);  // an empty list keeps the row it had
    QCOMPARE(session.pane(1).savedRow(), 2);
    QCOMPARE(session.activePane(), 1);
  }

  void entriesAreNamesInAFolderAndPathsInSearchResults() {
    BrowserSession session;
    // The folder is accepted with or without a trailing slash.
    QCOMPARE(session.openFolder(0, base_ + "wav").outcome, BrowserSession::FolderChange::Opened);
    QCOMPARE(session.openFolder(1, base_ + "mp3/").outcome, BrowserSession::FolderChange::Opened);
    QCOMPARE(session.entryPath(0, "a.wav"), base_ + "wav/a.wav");
    QVERIFY(session.mayRelist(0));
    const QStringList found = {base_ + "x/one.mp3", base_ + "y/two.mp3"};
    session.enterSearchResults(found);
    QVERIFY(session.showsSearchResults());
    // Once search results show, pane 0 may not be relisted while pane 1 still may.
    QVERIFY(!session.mayRelist(0));
    QVERIFY(session.mayRelist(1));
    // In the search view pane 0 entries are full paths returned as they are; pane 1 still joins
    // names to its folder.
    QCOMPARE(session.entryPath(0, found[1]), found[1]);
    QCOMPARE(session.entryPath(1, "b.mp3"), base_ + "mp3/b.mp3");
    // Only pane 0 in the search view marks its selection as full paths.
    const PaneSelection selection = session.selection(0, found);
    QVERIFY(selection.fullPaths);
    QCOMPARE(selection.entries, found);
    QVERIFY(!session.selection(1, {"b.mp3"}).fullPaths);
    QCOMPARE(session.selectedPaths(0, found), found);
    QCOMPARE(session.selectedPaths(1, {"b.mp3", "c.mp3"}),
             QStringList({base_ + "mp3/b.mp3", base_ + "mp3/c.mp3"}));
    // A folder change in the target pane keeps the search view; one in the source leaves it.
    QVERIFY(!session.openFolder(1, base_ + "wav").leftSearchView);
    QVERIFY(session.showsSearchResults());
    // The source pane's change leaves the search view and normalizes "wav/sub/.." to "wav/".
    const BrowserSession::FolderChange change = session.openFolder(0, base_ + "wav/sub/..");
    QVERIFY(change.leftSearchView);
    QCOMPARE(change.folder, base_ + "wav/");
    QCOMPARE(session.sourceView(), SourceView::Folder);
    // No results: the folder view.
    session.enterSearchResults({});
    QCOMPARE(session.sourceView(), SourceView::Folder);
  }

  void theSwitchButtonKeepsTheResults() {
    BrowserSession session;
    // With no results saved, the toggle has nothing to show and the folder view stays.
    QCOMPARE(session.toggleSearchView({}), BrowserSession::Toggle::NothingToShow);
    QCOMPARE(session.sourceView(), SourceView::Folder);
    session.enterSearchResults({"/a.mp3", "/b.mp3"});
    // What the list shows when leaving is what comes back.
    QCOMPARE(session.toggleSearchView({"/b.mp3"}), BrowserSession::Toggle::ShowFolder);
    QCOMPARE(session.sourceView(), SourceView::Folder);
    QCOMPARE(session.savedSearch(), QStringList({"/b.mp3"}));
    QCOMPARE(session.toggleSearchView({"a.wav"}), BrowserSession::Toggle::ShowSavedResults);
    QCOMPARE(session.sourceView(), SourceView::SearchResults);
    QCOMPARE(session.savedSearch(), QStringList({"/b.mp3"}));
  }

  void folderChanges_data() {
    QTest::addColumn<QString>("folder");  // below the temporary folder
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("shown");   // the pane's folder afterwards
    // The shown column is relative to base_; every failed change leaves the pane at mp3/.
    QTest::newRow("subfolder") << "wav/sub" << int(BrowserSession::FolderChange::Opened) << "wav/sub/";
    QTest::newRow("up again") << "wav/sub/.." << int(BrowserSession::FolderChange::Opened) << "wav/";
    QTest::newRow("missing folder") << "gone" << int(BrowserSession::FolderChange::NotAFolder) << "mp3/";
    QTest::newRow("a file") << "wav/a.wav" << int(BrowserSession::FolderChange::NotAFolder) << "mp3/";
    // stick/ is listed as a removable drive but never created, so a folder on it reports the drive
    // missing.
    QTest::newRow("drive gone") << "stick/music" << int(BrowserSession::FolderChange::DriveMissing)
                                << "mp3/";
  }
  void folderChanges() {
    QFETCH(QString, folder);
    QFETCH(int, outcome);
    QFETCH(QString, shown);
    // Each row lists a removable drive at stick/ beside "/".
    drives_->SetDrives({DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
                        DriveInfo{base_ + "stick/", DriveKind::Removable, {}, {}, {}}});
    BrowserSession session;
    QVERIFY(session.openFolder(0, base_ + "mp3").outcome == BrowserSession::FolderChange::Opened);
    const BrowserSession::FolderChange change = session.openFolder(0, base_ + folder);
    QCOMPARE(int(change.outcome), outcome);
    QCOMPARE(session.pane(0).folder(), base_ + shown);
    if (outcome == BrowserSession::FolderChange::DriveMissing) {
      // The message is text 182, ": " and the folder with a trailing '/'; the title is text 183.
      QCOMPARE(change.message, LoadText(182) + ": " + base_ + folder + u'/');
      QCOMPARE(change.title, LoadText(183));
    } else {
      QVERIFY(change.message.isEmpty());
    }
  }

  // A drive that is not there is waited for once; the wait may bring it up.
  void driveChanges_data() {
    // The kind travels as an int and is cast back to DriveKind; the device fills the DriveInfo's
    // fourth field.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("mountedFirst");
    QTest::addColumn<bool>("mountedByWait");
    QTest::addColumn<bool>("lastGoodGone");
    QTest::addColumn<int>("waits");
    QTest::addColumn<QString>("advice");  // "" when the drive opens
    QTest::newRow("present") << int(DriveKind::Fixed) << "/dev/sda1" << true << false << false << 0 << "";
    // A missing drive triggers the wait once; mountedByWait creates the root during that wait, so
    // the drive opens.
    QTest::newRow("comes up") << int(DriveKind::Removable) << "/dev/sdb1" << false << true << false << 1 << "";
    // The advice depends on the device: /dev/fd0 asks for a disk, other removable devices for
    // media, /dev/sr0 for a CD-ROM; "-" marks the message with no advice.
    QTest::newRow("stick") << int(DriveKind::Removable) << "/dev/sdb1" << false << false << false << 1
                           << "\nPlease insert some media in the drive!";
    QTest::newRow("floppy") << int(DriveKind::Removable) << "/dev/fd0" << false << false << false << 1
                            << "\nPlease insert a disk in the disk drive.";
    QTest::newRow("cd-rom") << int(DriveKind::CdRom) << "/dev/sr0" << false << false << false << 1
                            << "\nPlease insert a CD-ROM in the CD-ROM drive!";
    QTest::newRow("network, last folder gone")
        << int(DriveKind::Network) << "server:/x" << false << false << true << 1 << "-";
  }
  void driveChanges() {
    QFETCH(int, kind);
    QFETCH(QString, device);
    QFETCH(bool, mountedFirst);
    QFETCH(bool, mountedByWait);
    QFETCH(bool, lastGoodGone);
    QFETCH(int, waits);
    QFETCH(QString, advice);
    // Below the temporary tree and created only when mountedFirst is set or by the wait.
    const QString root = base_ + "media/drive/";
    drives_->SetDrives({DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
                        DriveInfo{root, DriveKind(kind), {}, device, {}}});
    if (mountedFirst) QVERIFY(QDir().mkpath(root));
    BrowserSession session;
    QVERIFY(session.openFolder(1, base_ + "mp3").outcome == BrowserSession::FolderChange::Opened);
    // Removing pane 1's last good folder makes the user's home the fallback.
    if (lastGoodGone) QVERIFY(QDir(base_ + "mp3").removeRecursively());
    int waited = 0;
    // Counts waits and checks that a retry is pending while the wait runs; it may create the root.
    session.setDriveWait([&] {
      ++waited;
      QVERIFY(session.driveRetryPending());
      if (mountedByWait) QVERIFY(QDir().mkpath(root));
    });
    const QStringList entries = ListDrives();
    // The index is above 0 because entry 0 of the list is empty.
    const int entry = DriveEntryIndex(entries, root);
    QVERIFY(entry > 0);
    const BrowserSession::DriveChange change = session.changeDrive(1, entries[entry]);
    QCOMPARE(waited, waits);
    // No retry is pending once changeDrive has returned.
    QVERIFY(!session.driveRetryPending());
    QCOMPARE(change.ready, advice.isEmpty());
    if (change.ready) {
      QCOMPARE(change.folder, root);
      QVERIFY(change.message.isEmpty());
      return;
    }
    const QString expected = "Access to drive [ " + root + " ] unsuccessful!";
    // The base message with the advice appended, or alone for the "-" row.
    QCOMPARE(change.message, advice == u"-" ? expected : expected + advice);
    // When the drive is not ready the pane's folder stays mp3/, or becomes the user's home when
    // mp3 was removed.
    QCOMPARE(change.folder, lastGoodGone ? UserHomeFolder() : base_ + "mp3/");
  }

  void theChooserSaysItInItsOwnWords() {
    const QString root = base_ + "cd/";
    // The same drive gives different wording with the chooser's texts and the browser's texts.
    drives_->SetDrives({DriveInfo{root, DriveKind::CdRom, {}, QStringLiteral("/dev/sr0"), {}}});
    QCOMPARE(DriveNotReadyMessage(root, kChooserDriveTexts),
             "Access to drive [ " + root + " ] was unsuccessful!\nPlease insert a CD-ROM into the "
             "CD-ROM drive!");
    QCOMPARE(DriveNotReadyMessage(root, kBrowserDriveTexts),
             "Access to drive [ " + root + " ] unsuccessful!\nPlease insert a CD-ROM in the CD-ROM "
             "drive!");
  }

  void driveEntryOfAFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("entry");
    // The entries are 1 "/", 2 "/media/cd/" and 3 "/media/usb/"; the longest root that starts the
    // folder wins, and "/media/usb2/x" does not start with "/media/usb/", so it falls to "/".
    QTest::newRow("root drive") << "/etc" << 1;
    QTest::newRow("the longest root wins") << "/media/usb/music/" << 3;
    QTest::newRow("a root itself") << "/media/usb/" << 3;
    QTest::newRow("a name that only starts alike") << "/media/usb2/x" << 1;
  }
  void driveEntryOfAFolder() {
    QFETCH(QString, folder);
    QFETCH(int, entry);
    drives_->SetDrives({DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
                        DriveInfo{QStringLiteral("/media/cd/"), DriveKind::CdRom, {}, {}, {}},
                        DriveInfo{QStringLiteral("/media/usb/"), DriveKind::Removable, {}, {}, {}}});
    const QStringList entries = ListDrives();
    QCOMPARE(entries.size(), 4);  // an empty entry first
    QCOMPARE(DriveEntryIndex(entries, folder), entry);
    // The root read back from the found entry equals DriveOfPath of the same folder.
    QCOMPARE(RootOfDriveEntry(entries[entry]), DriveOfPath(folder));
  }

  void availabilityOfTheActiveFile_data() {
    QTest::addColumn<QString>("path");  // below the temporary folder
    QTest::addColumn<int>("found");
    // A file gives Available, a folder path ending in '/' gives NoEntry, and a missing file or a
    // folder named like a file gives Vanished.
    QTest::newRow("a file") << "wav/a.wav" << int(BrowserSession::Availability::Available);
    QTest::newRow("an empty list: the folder alone") << "wav/" << int(BrowserSession::Availability::NoEntry);
    QTest::newRow("vanished") << "wav/b.wav" << int(BrowserSession::Availability::Vanished);
    QTest::newRow("a folder by that name") << "wav/sub" << int(BrowserSession::Availability::Vanished);
  }
  void availabilityOfTheActiveFile() {
    QFETCH(QString, path);
    QFETCH(int, found);
    BrowserSession session;
    QCOMPARE(int(session.checkAvailable(base_ + path)), found);
    // The active file is stored whatever the result.
    QCOMPARE(session.activeFile(), base_ + path);
    if (found == int(BrowserSession::Availability::Vanished))
      QCOMPARE(session.vanishedMessage(), "The file\n" + base_ + path +
                                              " is no longer available. Please select a different file");
  }

  void droppedFilesAreKeptForTheRun() {
    BrowserSession session;
    QVERIFY(session.droppedFiles().isEmpty());
    // Each call replaces the whole list, and an empty list clears it.
    session.setDroppedFiles({base_ + "wav/a.wav"});
    QCOMPARE(session.droppedFiles(), QStringList({base_ + "wav/a.wav"}));
    session.setDroppedFiles({});
    QVERIFY(session.droppedFiles().isEmpty());
  }
};

// GUI-less test main: the session is tested with no widgets.
QTEST_GUILESS_MAIN(BrowserSessionTest)
#include "browser_session_test.moc"

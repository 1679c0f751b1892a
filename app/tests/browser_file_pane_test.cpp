// FilePane without a window: opening folders, the pattern, the drive, and the re-read that
// keeps the user's selection by name, as a table of cases on real temporary folders.
#include "core/browser/drives.h"
#include "core/browser/file_pane.h"

#include <testsupport/tempdir.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace velmora;

namespace {

// Converts a filesystem path to a QString through its narrow string form.
QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// qFatal ends the whole test run if the file cannot be written, so no case runs on an incomplete
// folder.
void Touch(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write("x");
}

}  // namespace

class FilePaneTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> dir_;
  QString folder_;
  std::unique_ptr<FixedDriveInventory> drives_;

 private slots:
  // The folder holds two subfolders differing in case, four .wav files (one with the extension in
  // capitals), an .mp3 and a .txt. The drive list has "/" and the temporary folder's root, and the
  // pane reports that root as the drive of folder_.
  void init() {
    dir_ = std::make_unique<testsupport::TempDir>();
    folder_ = Str(dir_->path() / "music") + u'/';
    QVERIFY(QDir().mkpath(folder_ + "sub b"));
    QVERIFY(QDir().mkpath(folder_ + "Sub a"));
    for (const char* name : {"beta.wav", "Alpha.wav", "gamma.WAV", "delta.wav", "song.mp3", "notes.txt"})
      Touch(folder_ + name);
    drives_ = std::make_unique<FixedDriveInventory>(std::vector<DriveInfo>{
        DriveInfo{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}},
        DriveInfo{Str(dir_->path()) + u'/', DriveKind::RamDisk, {}, {}, {}}});
    SetDriveInventory(drives_.get());
  }
  // Unregisters the inventory after each test so none from this test stays registered while
  // drives_ is replaced.
  void cleanup() { SetDriveInventory(nullptr); }

  void opensFoldersAndListsItsPattern() {
    FilePane pane(QStringLiteral("*.wav"));
    QVERIFY(pane.folder().isEmpty());
    QVERIFY(pane.files().isEmpty());
    // The path with "sub b/.." opens as folder_ with its trailing slash.
    QVERIFY(pane.open(folder_ + "sub b/.."));
    QCOMPARE(pane.folder(), folder_);
    QCOMPARE(pane.lastGoodFolder(), folder_);
    QCOMPARE(pane.drive(), Str(dir_->path()) + u'/');
    // "gamma.WAV" is listed by the "*.wav" pattern, and the order ignores case: Alpha before beta.
    QCOMPARE(pane.files(), QStringList({"Alpha.wav", "beta.wav", "delta.wav", "gamma.WAV"}));
    // ".." comes first, then the subfolders in case-insensitive order.
    QCOMPARE(pane.subfolders(), QStringList({"..", "Sub a", "sub b"}));
    // A missing folder and a file path both fail to open and leave the pane on the last folder it
    // opened.
    QVERIFY2(!pane.open(folder_ + "missing"), "a missing folder must not open");
    QCOMPARE(pane.folder(), folder_);
    QVERIFY(!pane.open(folder_ + "beta.wav"));
    QCOMPARE(pane.folder(), folder_);

    FilePane target(QStringLiteral("*.mp3"));
    QVERIFY(target.open(folder_));
    QCOMPARE(target.files(), QStringList({"song.mp3"}));
    QVERIFY(target.open(QStringLiteral("/")));
    QCOMPARE(target.drive(), QStringLiteral("/"));
  }

  // savedRow is set before the re-read; removed and added files change the folder before relist,
  // and keptRows and currentRow are positions in the new listing.
  void relistKeepsTheSelectionByName_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("savedRow");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QList<int>>("keptRows");
    QTest::addColumn<int>("currentRow");
    // Listing after the change: Alpha beta delta gamma (plus what a case adds).
    QTest::newRow("selection kept")
        << QStringList{"beta.wav", "gamma.WAV"} << "beta.wav" << 0 << QStringList{}
        << QStringList{} << QList<int>{1, 3} << 1;
    QTest::newRow("a vanished entry drops out")
        << QStringList{"beta.wav", "gamma.WAV"} << "gamma.WAV" << 0 << QStringList{"beta.wav"}
        << QStringList{} << QList<int>{2} << 2;
    // Adding "aardvark.wav" puts it first, so delta moves from row 2 to row 3 and is found there
    // by name.
    QTest::newRow("current found by name after a new file moved it")
        << QStringList{"delta.wav"} << "delta.wav" << 2 << QStringList{}
        << QStringList{"aardvark.wav"} << QList<int>{3} << 3;
    QTest::newRow("nothing kept: the current entry is to be selected")
        << QStringList{"beta.wav"} << "beta.wav" << 0 << QStringList{"beta.wav"}
        << QStringList{} << QList<int>{} << 0;
    QTest::newRow("no current name: the saved row")
        << QStringList{} << QString() << 2 << QStringList{} << QStringList{} << QList<int>{} << 2;
    // With no current name the saved row is used only while it lies inside the listing: row 9 of 4
    // entries gives -1.
    QTest::newRow("saved row beyond the end: no current entry")
        << QStringList{} << QString() << 9 << QStringList{} << QStringList{} << QList<int>{} << -1;
    // "song.mp3" is not in the "*.wav" listing, so only Alpha.wav at row 0 is kept.
    QTest::newRow("a selected name of another pattern is not kept")
        << QStringList{"song.mp3", "Alpha.wav"} << "Alpha.wav" << 0 << QStringList{}
        << QStringList{} << QList<int>{0} << 0;
  }

  void relistKeepsTheSelectionByName() {
    QFETCH(QStringList, selected);
    QFETCH(QString, current);
    QFETCH(int, savedRow);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, added);
    QFETCH(QList<int>, keptRows);
    QFETCH(int, currentRow);
    FilePane pane(QStringLiteral("*.wav"));
    QVERIFY(pane.open(folder_));
    pane.setSavedRow(savedRow);
    for (const QString& name : removed) QVERIFY(QFile::remove(folder_ + name));
    for (const QString& name : added) Touch(folder_ + name);
    const FilePane::Listing listing = pane.relist(selected, current);
    // relist also updates the pane's own files list to the names it returns.
    QCOMPARE(listing.names, pane.files());
    QCOMPARE(listing.keptRows, keptRows);
    QCOMPARE(listing.currentRow, currentRow);
  }

  // A folder with no matching files keeps nothing and has no current row, even with a selection
  // given.
  void emptyFolderGivesAnEmptyListing() {
    FilePane pane(QStringLiteral("*.wav"));
    QVERIFY(pane.open(folder_ + "Sub a"));
    const FilePane::Listing listing = pane.relist({QStringLiteral("beta.wav")}, QStringLiteral("beta.wav"));
    QVERIFY(listing.names.isEmpty());
    QVERIFY(listing.keptRows.isEmpty());
    QCOMPARE(listing.currentRow, -1);
  }
};

QTEST_GUILESS_MAIN(FilePaneTest)
#include "browser_file_pane_test.moc"

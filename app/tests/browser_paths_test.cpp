// Path and drive utilities on real files and a fake drive inventory.
#include "core/browser/drives.h"
#include "core/browser/paths.h"

#include <testsupport/tempdir.h>

#include <QDir>
#include <QFile>
#include <QTest>

using namespace velmora;

class PathsTest : public QObject {
  Q_OBJECT

 private slots:
  // Unsets the global inventory after each test function, since drivesFromAFakeInventory installs
  // a local object that is gone once that function returns.
  void cleanup() { SetDriveInventory(nullptr); }

  // One table for several string functions; textFunctions chooses the function by the name in the
  // first column.
  void textFunctions_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("EnsureTrailingSlash keeps") << "EnsureTrailingSlash" << "/music/" << "/music/";
    QTest::newRow("EnsureTrailingSlash adds") << "EnsureTrailingSlash" << "/music" << "/music/";
    // A name with no separator gives an empty result: FileNameOf takes only what follows a '/'.
    QTest::newRow("FileNameOf bare") << "FileNameOf" << "song.wav" << "";
    QTest::newRow("FileNameOf path") << "FileNameOf" << "/A/song.wav" << "song.wav";
    QTest::newRow("FileNameOf empty") << "FileNameOf" << "" << "";
    // Only the part after the last '/' is searched for a dot, so "/A.B/song" has no extension; the
    // result carries no leading dot, and "Live.Set.wav" gives "wav".
    QTest::newRow("ExtensionOf dotted folder") << "ExtensionOf" << "/A.B/song" << "";
    QTest::newRow("ExtensionOf last dot") << "ExtensionOf" << "/A/Live.Set.wav" << "wav";
    QTest::newRow("ExtensionOf none") << "ExtensionOf" << "/A/song" << "";
    // The input holds an embedded NUL character; only the text before it remains.
    QTest::newRow("CutAtNul") << "CutAtNul" << QStringLiteral("abc") + QChar(0) + "def" << "abc";
  }
  void textFunctions() {
    QFETCH(QString, function);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // Stays empty for an unknown function name, which then passes only if expected is empty too.
    QString actual;
    if (function == u"EnsureTrailingSlash") actual = EnsureTrailingSlash(input);
    else if (function == u"FileNameOf") actual = FileNameOf(input);
    else if (function == u"ExtensionOf") actual = ExtensionOf(input);
    else if (function == u"CutAtNul") actual = CutAtNul(input);
    QCOMPARE(actual, expected);
  }

  // Invalid are the empty name, a leading dot, a colon and each of the seven characters added in
  // the loop; a blank inside a name is allowed.
  void validFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("colon") << "a:b" << false;
    QTest::newRow("leading dot") << ".x" << false;
    QTest::newRow("blank inside") << "a b.mp3" << true;
    QTest::newRow("empty") << "" << false;
    // The character itself names the row and sits between 'a' and 'b'.
    for (const char* c : {"*", "\\", "/", "?", "<", ">", "|"})
      QTest::newRow(c) << QStringLiteral("a%1b").arg(QLatin1String(c)) << false;
  }
  void validFileNames() {
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(IsValidFileName(name), valid);
  }

  void splitMilliseconds_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("t");
    // 3723004 ms is 3600000 + 120000 + 3000 + 4, so 1 hour, 2 minutes and 3 seconds.
    QTest::newRow("1:02:03") << qint64(3723004) << 1 << 2 << 3 << 20;
    QTest::newRow("zero") << qint64(0) << 0 << 0 << 0 << 0;
    // 61 hours gives 1 in the hours part, as the row name says.
    QTest::newRow("hours wrap at 60") << qint64(61LL * 3600 * 1000) << 1 << 0 << 0 << 0;
    // 999 ms stays below a full second.
    QTest::newRow("twentyfifths") << qint64(999) << 0 << 0 << 0 << 14;
  }
  void splitMilliseconds() {
    QFETCH(qint64, ms);
    QFETCH(int, h);
    QFETCH(int, m);
    QFETCH(int, s);
    QFETCH(int, t);
    const TimeParts parts = SplitMilliseconds(ms);
    QCOMPARE(int(parts.hours), h);
    QCOMPARE(int(parts.minutes), m);
    QCOMPARE(int(parts.seconds), s);
    QCOMPARE(int(parts.twentyFifths), t);
  }

  void smallHelpers() {
    // Each part is padded to two digits and joined with colons.
    QCOMPARE(FormatTime(1, 2, 3), QStringLiteral("01:02:03"));
    QString path = QStringLiteral("/x/song");
    EnsureExtension(path, QStringLiteral(".mp3"));
    QCOMPARE(path, QStringLiteral("/x/song.mp3"));
    // Adding ".MP3" to a path that already ends in ".mp3" changes nothing, so the existing
    // extension is compared ignoring case.
    EnsureExtension(path, QStringLiteral(".MP3"));
    QCOMPARE(path, QStringLiteral("/x/song.mp3"));
  }

  void fileExistsTellsFoldersAndFilesApart() {
    ::testsupport::TempDir dir;
    // The temporary folder is removed when dir goes out of scope at the end of this function.
    const QString root = QString::fromStdString(dir.path().string());
    QDir().mkpath(root + "/Music");
    QDir().mkpath(root + "/Music.old");
    QFile empty(root + "/empty.wav");
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(FileExists(root + "/Music"));             // no dot: a folder check
    QVERIFY(!FileExists(root + "/Music.old"));        // a dot: a file check, false for a folder
    QVERIFY(FileExists(root + "/empty.wav"));         // an empty file exists
    QVERIFY(FileExists(root + "/empty.wav/"));        // one trailing separator is removed
    QVERIFY(!FileExists(root + "/gone.wav"));
    // A blank name and a name that starts with a NUL are not found.
    QVERIFY(!FileExists(QStringLiteral("   ")));
    QVERIFY(!FileExists(QString(QChar(0)) + "x.wav"));
  }

  void drivesFromAFakeInventory() {
    // Three drives; the second constructor argument, 4096 * 10 = 40960, comes back from FreeBytes
    // as the free space.
    FixedDriveInventory drives({{QStringLiteral("/"), DriveKind::Fixed, QStringLiteral("system"), {}, {}},
                                {QStringLiteral("/media/cd/"), DriveKind::CdRom, QStringLiteral("AUDIO CD"), {}, {}},
                                {QStringLiteral("/mnt/share/"), DriveKind::Network, {}, QStringLiteral("srv:/export"), {}}},
                               4096.0 * 10);
    SetDriveInventory(&drives);
    const QStringList list = ListDrives();
    // An empty entry comes first, then one entry per drive made of its root, a tab and the
    // bracketed kind text, so three drives give four entries.
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.at(0), QString());
    QCOMPARE(list.at(1), QStringLiteral("/\t[Datenträger ist fixiert (Festplatte)]"));
    QCOMPARE(list.at(2), QStringLiteral("/media/cd/\t[Datenträger ist eine CD-ROM]"));
    QVERIFY(IsCdRomEntry(list.at(2)));
    // The bracketed kind is recognized ignoring case, even in an entry that ListDrives did not
    // make.
    QVERIFY(IsCdRomEntry(QStringLiteral("x\t[cd-rom]")));
    QVERIFY(!IsCdRomEntry(list.at(1)));
    // A path below /media/cd/ maps to that root; "/media/other" does not start with it and falls
    // back to "/".
    QCOMPARE(DriveOfPath(QStringLiteral("/media/cd/track1.wav")), QStringLiteral("/media/cd/"));
    QCOMPARE(DriveOfPath(QStringLiteral("/media/other")), QStringLiteral("/"));
    QVERIFY(IsCdRomPath(QStringLiteral("/media/cd/a/b")));
    QVERIFY(!IsCdRomPath(QStringLiteral("/home/user")));
    // The drive is found from its root written without the trailing slash; a path on no known
    // drive gives an empty label.
    QCOMPARE(VolumeLabel(QStringLiteral("/media/cd")), QStringLiteral("AUDIO CD"));
    QCOMPARE(VolumeLabel(QStringLiteral("/nowhere")), QString());
    QCOMPARE(NetworkPathOfDrive(QStringLiteral("/mnt/share/")), QStringLiteral("srv:/export"));
    // A drive with no network path gives this fixed text instead of an empty string.
    QCOMPARE(NetworkPathOfDrive(QStringLiteral("/")), QStringLiteral("Drive Letter Not Found"));
    QCOMPARE(FreeBytes(QStringLiteral("/media/cd/")), 40960.0);
  }

  void kindTexts() {
    // Every DriveKind with the end of its text; DriveKindText is compared whole, so each text ends
    // with the closing bracket.
    const std::pair<DriveKind, const char*> table[] = {
        {DriveKind::Unknown, "nicht erkannt]"},
        {DriveKind::NoRoot, "hat kein Hauptverzeichnis]"},
        {DriveKind::Removable, "ist austauschbar (Diskette, ZIP, ...)]"},
        {DriveKind::Fixed, "ist fixiert (Festplatte)]"},
        {DriveKind::Network, "ist ein Netzwerklaufwerk]"},
        {DriveKind::CdRom, "ist eine CD-ROM]"},
        {DriveKind::RamDisk, "ist eine RAM-Disk]"}};
    for (const auto& [kind, text] : table) QCOMPARE(DriveKindText(kind), QString::fromUtf8(text));
  }

  void systemInventoryClassifiesMounts() {
    bool skip = false;
    // KindOf classifies a mount from its device and file-system type; skip is an out-parameter
    // that is still false after these six mounts and true after a proc mount.
    QCOMPARE(SystemDriveInventory::KindOf("/dev/sr0", "iso9660", &skip), DriveKind::CdRom);
    QCOMPARE(SystemDriveInventory::KindOf("/dev/loop3", "udf", &skip), DriveKind::CdRom);
    QCOMPARE(SystemDriveInventory::KindOf("srv:/x", "nfs4", &skip), DriveKind::Network);
    QCOMPARE(SystemDriveInventory::KindOf("//srv/x", "cifs", &skip), DriveKind::Network);
    QCOMPARE(SystemDriveInventory::KindOf("me@h:", "fuse.sshfs", &skip), DriveKind::Network);
    QCOMPARE(SystemDriveInventory::KindOf("tmpfs", "tmpfs", &skip), DriveKind::RamDisk);
    QVERIFY(!skip);
    SystemDriveInventory::KindOf("proc", "proc", &skip);
    QVERIFY(skip);
    SystemDriveInventory::KindOf("sysfs", "sysfs", &skip);
    QVERIFY(skip);

    // The real machine: the root file system is a drive, and free space is known there.
    const SystemDriveInventory system;
    bool haveRoot = false;
    for (const DriveInfo& d : system.Drives()) {
      QVERIFY2(d.root.endsWith(u'/'), qPrintable(d.root));
      if (d.root == u"/") haveRoot = true;
    }
    QVERIFY2(haveRoot, "the root file system is missing from the drive list");
    // Free space on the root file system is reported as zero or more.
    QVERIFY(system.FreeBytes(QStringLiteral("/")) >= 0);
  }
};

QTEST_MAIN(PathsTest)
#include "browser_paths_test.moc"

// The settings store on a real INI file: defaults, round trip, fix-ups with a fake drive
// inventory, and the value encodings.
#include "core/browser/drives.h"
#include "core/browser/paths.h"
#include "core/shell/program_paths.h"
#include "core/shell/settings.h"

#include <testsupport/tempdir.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

#include <array>

using namespace velmora;

// Qt Test fixture for the settings store. Each test slot gets a fresh temporary folder from init.
// Each test installs the address of a local FixedDriveInventory that no longer exists once the
// test returns, so cleanup resets the inventory after every test.
class SettingsTest : public QObject {
  Q_OBJECT

 private:
  // Replaced before every test slot, so each test writes its INI store into an empty folder.
  std::unique_ptr<::testsupport::TempDir> dir_;
  // Joins a name onto the temporary folder and returns it as a QString for the Qt file APIs.
  QString Path(const char* name) const {
    return QString::fromStdString((dir_->path() / name).string());
  }
  // Path of the store file that all these tests read and write. QSettings in IniFormat does not
  // need the file to exist before it is opened.
  QString Store() const { return Path("VELMORA_ENCODER.conf"); }

 private slots:
  void init() { dir_ = std::make_unique<::testsupport::TempDir>(); }
  void cleanup() { SetDriveInventory(nullptr); }

  // Uses a single fixed drive "/" and no store file, so every field takes its default. The drive
  // fields are expected to be "/", the only drive in the fake inventory. The last check requires
  // that loading alone leaves no file behind.
  void defaultsOnAnEmptyStore() {
    FixedDriveInventory drives({{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}}});
    SetDriveInventory(&drives);
    QSettings store(Store(), QSettings::IniFormat);
    AppSettings s;
    LoadSettings(store, s);
    QCOMPARE(s.lastSourceFolder, UserHomeFolder());
    QCOMPARE(s.lastTargetFolder, UserHomeFolder());
    QCOMPARE(s.lastSourceDrive, QStringLiteral("/"));
    QCOMPARE(s.lastTargetDrive, QStringLiteral("/"));
    QCOMPARE(s.quality.maxBitRate, int16_t(8));
    QCOMPARE(s.quality.minBitRate, int16_t(8));
    QCOMPARE(s.quality.stereoMode, int16_t(0));
    QCOMPARE(s.quality.quality, int16_t(0));
    QVERIFY(s.quality.cbr);
    QVERIFY(!s.quality.vbr);
    QVERIFY(s.quality.copyright);
    QVERIFY(!s.quality.original && !s.quality.privateFlag && !s.quality.writeCrc &&
            !s.quality.vbrWriteHeader);
    QCOMPARE(s.search.lastSearchData, QStringLiteral("c;"));
    QCOMPARE(s.search.genre, int16_t(-1));
    QVERIFY(s.showStartAssistant);
    QVERIFY(!s.autoplay);
    QCOMPARE(s.soundcardSelectedOut, int16_t(-1));
    QCOMPARE(s.autoSaveLog, int16_t(1));
    QVERIFY2(!QFile::exists(Store()), "loading must not write the store");
  }

  // Saves, reloads and saves again, then requires the second file to match the first byte for
  // byte. Once the first save has normalised the values, loading and saving must be exact
  // inverses.
  void saveTwiceWritesIdenticalValues() {
    FixedDriveInventory drives({{QStringLiteral("/"), DriveKind::Fixed, {}, {}, {}}});
    SetDriveInventory(&drives);
    AppSettings s;
    s.lastSourceFolder = QStringLiteral("/music/wav");  // no "/": saving appends it
    s.lastTargetFolder = QStringLiteral("/music/mp3/");
    s.lastSourceDrive = QStringLiteral("/");
    s.lastTargetDrive = QStringLiteral("/");
    // The title mixes a semicolon, quotes and an equals sign, all characters with meaning in INI
    // syntax, to check that they survive the round trip.
    s.search.title = QStringLiteral("Blue; \"Moon\" = 1");
    s.search.matchTitle = true;
    s.quality.maxBitRate = 13;
    s.quality.vbr = true;
    s.quality.cbr = false;
    s.autoplay = true;
    {
      // The scope destroys this QSettings, which writes the file before its raw bytes are read
      // below.
      QSettings store(Store(), QSettings::IniFormat);
      SaveSettings(store, s);
    }
    QFile first(Store());
    QVERIFY(first.open(QIODevice::ReadOnly));
    // The bytes of the first save become the reference that the second save must reproduce.
    const QByteArray once = first.readAll();
    first.close();
    {
      QSettings store(Store(), QSettings::IniFormat);
      AppSettings loaded;
      LoadSettings(store, loaded);
      QCOMPARE(loaded.lastSourceFolder, QStringLiteral("/music/wav/"));
      QCOMPARE(loaded.search.title, s.search.title);
      QVERIFY(loaded.search.matchTitle);
      QCOMPARE(loaded.quality.maxBitRate, int16_t(13));
      QVERIFY(loaded.quality.vbr && !loaded.quality.cbr);
      QVERIFY(loaded.autoplay);
      // Saving exactly what was loaded must give the same file. The QSettings is destroyed when
      // the scope closes, which writes it out before the comparison.
      SaveSettings(store, loaded);
    }
    // The file was closed above, so reopening it reads the contents as left by the second save.
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), once);

    QSettings raw(Store(), QSettings::IniFormat);
    // Reads the stored text directly to pin the encodings. The MP3 flags are written as
    // "True"/"False" but autoplay as "-1", the temporary directory is stored empty, and the source
    // folder carries the appended slash.
    QCOMPARE(raw.value("MP3VBR").toString(), QStringLiteral("True"));
    QCOMPARE(raw.value("MP3CBR").toString(), QStringLiteral("False"));
    QCOMPARE(raw.value("Autoplay").toString(), QStringLiteral("-1"));
    QCOMPARE(raw.value("TemporaryDirectory").toString(), QString());
    QCOMPARE(raw.value("sLastWavePath").toString(), QStringLiteral("/music/wav/"));
  }

  // Each search flag is read from and written to its historic key.
  void searchFlagsKeepTheirStoredKeys_data() {
    // Row i names the key whose flag sits at index i of the pointer array built in the test below,
    // so the key order and the array order must stay in step.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("field");
    const char* const keys[] = {"ChkSearchTitle", "ChkSearchArtist", "ChkSearchAlbum",
                                "ChkSearchYear", "ChkSearchComment", "ChkSearchGenre"};
    for (int i = 0; i < 6; ++i) QTest::newRow(keys[i]) << QString::fromLatin1(keys[i]) << i;
  }
  void searchFlagsKeepTheirStoredKeys() {
    QFETCH(QString, key);
    QFETCH(int, field);
    // Returns the six flags as pointers in a fixed order. One index then selects the same flag
    // both when checking a loaded object and when setting one before saving.
    auto flags = [](SearchCriteria& c) {
      return std::array<bool*, 6>{&c.matchTitle, &c.matchArtist, &c.matchAlbum,
                                  &c.matchYear,  &c.matchComment, &c.matchGenre};
    };
    {
      QSettings store(Store(), QSettings::IniFormat);
      // Only this one key is written, and the store is flushed when the scope closes, before
      // loading.
      store.setValue(key, QStringLiteral("True"));
    }
    AppSettings loaded;
    {
      QSettings store(Store(), QSettings::IniFormat);
      LoadSettings(store, loaded);
    }
    // Every other flag must stay false, so a key wired to the wrong field fails here.
    for (int i = 0; i < 6; ++i)
      QVERIFY2(*flags(loaded.search)[i] == (i == field), "the key set another flag");
    // Removing the file makes the save start from an empty store, so the key read back below can
    // only have come from SaveSettings.
    QFile::remove(Store());
    AppSettings saved;
    *flags(saved.search)[field] = true;
    {
      QSettings store(Store(), QSettings::IniFormat);
      SaveSettings(store, saved);
    }
    QCOMPARE(QSettings(Store(), QSettings::IniFormat).value(key).toString(), QStringLiteral("True"));
  }

  // A stored "2" must load as false and be saved back as "0". The explicit sync is needed because
  // store stays alive while a second QSettings reads the file.
  void showStartAssistantTwoReadsFalseAndIsWrittenAsZero() {
    {
      QSettings store(Store(), QSettings::IniFormat);
      store.setValue("ShowStartAssistant", "2");
    }
    QSettings store(Store(), QSettings::IniFormat);
    AppSettings s;
    LoadSettings(store, s);
    QVERIFY(!s.showStartAssistant);
    SaveSettings(store, s);
    store.sync();
    QCOMPARE(QSettings(Store(), QSettings::IniFormat).value("ShowStartAssistant").toString(),
             QStringLiteral("0"));
  }

  void folderFixUpsWithAFakeInventory() {
    // A CD-ROM drive whose disc is gone, and a hard disk where a folder was deleted.
    const QString disk = EnsureTrailingSlash(Path("disk"));
    QDir().mkpath(disk);
    const QString cdrom = EnsureTrailingSlash(Path("cdrom"));  // not mounted: does not exist
    FixedDriveInventory drives({{disk, DriveKind::Fixed, {}, {}, {}},
                                {cdrom, DriveKind::CdRom, {}, {}, QStringLiteral("iso9660")}});
    SetDriveInventory(&drives);
    {
      QSettings store(Store(), QSettings::IniFormat);
      store.setValue("sLastWavePath", cdrom + QStringLiteral("album"));
      store.setValue("sLastMP3Path", disk + QStringLiteral("deleted"));
      store.setValue("sLastSourceDrive", cdrom);
      store.setValue("sLastDestinationDrive", disk);
    }
    QSettings store(Store(), QSettings::IniFormat);
    AppSettings s;
    LoadSettings(store, s);
    // The source folder and drive lie on the CD-ROM entry, whose mount path does not exist, so
    // both fall back to the home folder. The target folder on the existing disk is kept, with a
    // slash appended, even though "deleted" was never created.
    QCOMPARE(s.lastSourceFolder, UserHomeFolder());
    QCOMPARE(s.lastTargetFolder, disk + QStringLiteral("deleted/"));
    QCOMPARE(s.lastSourceDrive, UserHomeFolder());
    QCOMPARE(s.lastTargetDrive, disk);
  }

  void numberDecoding_data() {
    // Rows for ReadNumberText with limits -32768..32767. A leading number is taken and trailing
    // text is ignored, text without a number gives 0, and leading blanks are skipped. Halves round
    // to even (2.5 to 2, 3.5 to 4), and 99999 is clamped to the upper limit 32767.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("plain") << "12" << qint64(12);
    QTest::newRow("leading part") << "12abc" << qint64(12);
    QTest::newRow("no number") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("negative") << "-1" << qint64(-1);
    QTest::newRow("half to even down") << "2.5" << qint64(2);
    QTest::newRow("half to even up") << "3.5" << qint64(4);
    QTest::newRow("too large") << "99999" << qint64(32767);
    QTest::newRow("blanks first") << "  7" << qint64(7);
  }
  void numberDecoding() {
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    // These limits are the int16_t range used by the settings fields.
    QCOMPARE(ReadNumberText(text, -32768, 32767), expected);
  }

  void booleanDecoding_data() {
    // "True" and "False" are read as words; "1" and "-1" both mean true and "0" means false. Text
    // that cannot be read returns the fallback, as the two "maybe" rows show with either fallback.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("expected");
    QTest::newRow("True") << "True" << false << true;
    QTest::newRow("False") << "False" << true << false;
    QTest::newRow("one") << "1" << false << true;
    QTest::newRow("zero") << "0" << true << false;
    QTest::newRow("minus one") << "-1" << false << true;
    QTest::newRow("garbage keeps default") << "maybe" << true << true;
    QTest::newRow("garbage keeps default off") << "maybe" << false << false;
  }
  void booleanDecoding() {
    QFETCH(QString, text);
    QFETCH(bool, fallback);
    QFETCH(bool, expected);
    QCOMPARE(ReadBooleanText(text, fallback), expected);
  }

  void programStoreIsTheIniFileOfVelmora() {
    // The parameterless Save and Load use the program-wide Settings() object, and the test expects
    // the file under a VELMORA folder of the user's native-format config path. setPath points that
    // path into the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Path("config"));
    Settings().quality.quality = 3;
    Settings().lastSourceFolder = QStringLiteral("/");
    SaveSettings();
    QVERIFY2(QFile::exists(Path("config/VELMORA/VELMORA_ENCODER.conf")), "store file not found");
    // Clearing the value in memory first proves that LoadSettings restored 3 from the file rather
    // than the value surviving from before.
    Settings().quality.quality = 0;
    LoadSettings();
    QCOMPARE(Settings().quality.quality, int16_t(3));
  }
};

QTEST_MAIN(SettingsTest)
#include "shell_settings_test.moc"

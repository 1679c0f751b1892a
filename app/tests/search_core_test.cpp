// The music search without a window: patterns, criteria, the stored form, the walk.
#include <QSettings>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <testsupport/tempdir.h>

#include "core/browser/drives.h"
#include "core/shell/program_paths.h"
#include "core/shell/settings.h"
#include "core/search/music_search.h"
#include "core/search/name_pattern.h"
#include "core/tags/id3v1.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// Parent folders are created first, so a test can write straight into a nested folder such as
// sub/deeper. The file is overwritten with exactly `size` copies of `fill`; a size of 0 leaves an
// empty file.
void WriteBytes(const fs::path& path, size_t size, char fill = 'x') {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  std::string data(size, fill);
  out.write(data.data(), std::streamsize(data.size()));
}

// An MP3-named file of 1000 bytes with a tag (artist, title, year, genre) at the end.
void WriteTagged(const fs::path& path, const QString& title, const QString& artist,
                 const QString& year, int genre) {
  // The 1000 filler bytes come first and the tag struct is appended after them, so the tag sits at
  // the very end of the file, where the search reads tag criteria.
  WriteBytes(path, 1000);
  Id3v1Tag tag = EmptyTag();
  std::memcpy(tag.tagId, "TAG", 3);
  SetTagText(tag.title, title);
  SetTagText(tag.artist, artist);
  SetTagText(tag.year, year);
  // The cast takes whatever integer type the genre field has, so a genre index such as 17 is
  // stored as a single field value.
  tag.genre = static_cast<decltype(tag.genre)>(genre);
  // Opening in append mode is what puts the tag after the filler; a plain open would truncate the
  // file back to the tag alone.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(&tag), sizeof tag);
}

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Only the text after the last '/' is kept, and the names are sorted, so the expected lists do not
// depend on the order of the walk. For example, ".../drive/sub/Olive.wav" becomes "Olive.wav".
QStringList NamesOf(const QStringList& paths) {
  QStringList names;
  for (const QString& p : paths) names << p.section(u'/', -1);
  names.sort();
  return names;
}

}  // namespace

// Every test works on one temporary tree built in initTestCase, plus a fixed drive inventory and
// program folder that are installed as process-wide settings.
class SearchCoreTest : public QObject {
  Q_OBJECT

  testsupport::TempDir dir_;
  // The search reads this inventory through the raw pointer given to SetDriveInventory, so it must
  // stay alive until cleanupTestCase resets that pointer to null.
  std::unique_ptr<FixedDriveInventory> drives_;

  // The root ends with '/', the same form the drive entries use for a root.
  QString Root() const { return Q(dir_.path() / "drive") + u'/'; }

  // Entries have the form "root<TAB>label". The second entry has a root that does not exist and is
  // left unselected; favorites_after_the_last_drive selects it to reach the Favorites folder,
  // which is searched after the last drive.
  SearchForm FormOnDrive() {
    SearchForm form;
    form.driveEntries = {Root() + QStringLiteral("\tMusic"), QStringLiteral("/nowhere-else/\tother")};
    form.driveSelected = {true, false};
    return form;
  }

  // Each call starts with a fresh abort flag that is false and passes empty progress callbacks, so
  // the walk runs to the end. When asked, the whole outcome is copied out, and the sorted bare
  // file names are returned.
  QStringList Run(const SearchForm& form, SearchOutcome* out = nullptr) {
    std::atomic<bool> abort{false};
    SearchOutcome outcome = RunSearch(form, abort, {}, {});
    if (out) *out = outcome;
    return NamesOf(outcome.found);
  }

 private slots:
  // The file sizes sit around the 1.5 KB threshold used below, 1.5 × 1024 = 1536: ABC.mp3 is
  // exactly 1536 bytes and small.mp3 is one byte short of it. The two files named only "mp3" and
  // "notes.txt" test type detection.
  void initTestCase() {
    const fs::path root = dir_.path() / "drive";
    WriteBytes(root / "Live at Home.mp3", 2000);
    WriteBytes(root / "sub" / "Olive.wav", 1600);
    WriteBytes(root / "sub" / "deeper" / "ABC.mp3", 1536);
    WriteBytes(root / "sub" / "deeper" / "small.mp3", 1535);
    WriteBytes(root / "song.MP3", 10);
    WriteBytes(root / "mp3", 5000);
    WriteBytes(root / "notes.txt", 5000);
    WriteTagged(root / "tags" / "abc-trailing.mp3", "One", "ABC", "1999", 17);
    WriteTagged(root / "tags" / "abc-def.mp3", "Two", "ABC DEF", "2001", 0);
    WriteTagged(root / "tags" / "titled.mp3", "Wanted Title", "x", "1980", 3);
    WriteBytes(root / "tags" / "untagged.wav", 3000);
    // The program folder sits inside the temporary tree because the Favorites search looks under
    // "<program>/Favorites".
    SetProgramFolder(Q(dir_.path() / "program") + u'/');
    // These four mounts feed drive_list_from_mount_points. It expects three entries from them: the
    // removable stick is not among them, and /mnt/data, which has no label, is listed as "data".
    drives_ = std::make_unique<FixedDriveInventory>(std::vector<DriveInfo>{
        DriveInfo{QStringLiteral("/"), DriveKind::Fixed, QString(), {}, {}},
        DriveInfo{QStringLiteral("/media/stick/"), DriveKind::Removable, QStringLiteral("STICK"), {}, {}},
        DriveInfo{QStringLiteral("/mnt/data/"), DriveKind::Fixed, QString(), {}, {}},
        DriveInfo{QStringLiteral("/mnt/cd/"), DriveKind::CdRom, QStringLiteral("DISC 1"), {}, {}},
    });
    SetDriveInventory(drives_.get());
  }
  // The process-wide settings are reset so that nothing keeps a pointer to drives_ once the
  // fixture is destroyed.
  void cleanupTestCase() {
    SetDriveInventory(nullptr);
    SetProgramFolder(QString());
  }

  void patterns_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star matches none") << "*LIVE*" << "LIVE" << true;
    QTest::newRow("star inside a word") << "*LIVE*" << "OLIVE.WAV" << true;
    QTest::newRow("no match") << "*LIVE*" << "LAVE.MP3" << false;
    QTest::newRow("question mark one char") << "*A?C*" << "ABC.MP3" << true;
    QTest::newRow("question mark needs a char") << "*A?C*" << "AC.MP3" << false;
    QTest::newRow("hash is a digit") << "TRACK##*" << "TRACK07.MP3" << true;
    QTest::newRow("hash refuses a letter") << "TRACK##*" << "TRACK0X.MP3" << false;
    QTest::newRow("list") << "[ABC]X" << "BX" << true;
    QTest::newRow("list misses") << "[ABC]X" << "DX" << false;
    QTest::newRow("range") << "[A-F]1" << "E1" << true;
    QTest::newRow("range misses") << "[A-F]1" << "G1" << false;
    QTest::newRow("negated list") << "[!A-F]1" << "G1" << true;
    QTest::newRow("negated list refuses") << "[!A-F]1" << "B1" << false;
    // An unclosed '[' does not fall back to matching literally; the whole pattern matches nothing,
    // even the name "[AB".
    QTest::newRow("unclosed bracket matches nothing") << "*[AB*" << "[AB" << false;
    QTest::newRow("reversed range matches nothing") << "*[Z-A]*" << "M" << false;
    QTest::newRow("empty name gives two stars") << "**" << "ANYTHING.WAV" << true;
    QTest::newRow("literal dot") << "*.MP3" << "XMP3" << false;
    // The first star has to give back characters. After "AB" is found at position 0, "*ABC*" must
    // still find "ABC" at position 5. A matcher that commits to its first choice for a star would
    // fail this row.
    QTest::newRow("backtracking star") << "*AB*ABC*" << "ABABXABC" << true;
  }
  void patterns() {
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    // A new NamePattern is built for each row, so no state carries over from one row to the next.
    QCOMPARE(NamePattern(pattern).Matches(name), matches);
  }

  void drive_list_from_mount_points() {
    const QStringList entries = SearchDriveEntries();
    QCOMPARE(entries, (QStringList{QStringLiteral("/\t/"), QStringLiteral("/mnt/data/\tdata"),
                                   QStringLiteral("/mnt/cd/\tDISC 1")}));
    // The root is the text before the tab, with its trailing slash kept.
    QCOMPARE(RootOfDriveEntry(entries[2]), QStringLiteral("/mnt/cd/"));
    QCOMPARE(SearchFileTypes(), (QStringList{QStringLiteral("mp3"), QStringLiteral("wav")}));
  }

  // The text is a size in kilobytes of 1024 bytes. "1.5" gives 1536, "12" gives 12288, and
  // "4194305" gives 4194305 × 1024 = 4294968320, which is past 2^32. Leading zeros, letters and a
  // trailing zero after the point are refused, and blank or "0" gives 0.
  void minimum_size_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("empty") << "" << true << qint64{0};
    QTest::newRow("zero") << "0" << true << qint64{0};
    QTest::newRow("12") << "12" << true << qint64{12288};
    QTest::newRow("1.5") << "1.5" << true << qint64{1536};
    QTest::newRow("blanks around") << " 12 " << true << qint64{12288};
    QTest::newRow("leading zero") << "012" << false << qint64{0};
    QTest::newRow("letters") << "12a" << false << qint64{0};
    QTest::newRow("trailing zero") << "1.50" << false << qint64{0};
    QTest::newRow("over 4 GB") << "4194305" << true << qint64{4294968320};
  }
  void minimum_size_text() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, bytes);
    // The sentinel -7 shows whether the parser wrote anything. The value is only checked when
    // parsing is expected to succeed.
    int64_t got = -7;
    QCOMPARE(ParseMinimumSize(text, &got), ok);
    if (ok) QCOMPARE(qint64(got), bytes);
  }

  // Each row breaks exactly one precondition and expects its message code (26000, 26001 or 26002)
  // together with its text.
  void checks_before_walking_data() {
    QTest::addColumn<bool>("drive");
    QTest::addColumn<bool>("type");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("no drive") << false << true << "" << 26000
                              << "You have to select at least one drive to perform a search!";
    QTest::newRow("no type") << true << false << "" << 26001
                             << "You have to select at least one file type to perform a search!";
    QTest::newRow("size not numeric") << true << true << "12a" << 26002
                                      << "Please enter the minimum size numerically!";
  }
  void checks_before_walking() {
    QFETCH(bool, drive);
    QFETCH(bool, type);
    QFETCH(QString, size);
    QFETCH(int, message);
    QFETCH(QString, text);
    // Only the first entry's selection and the mp3 type are varied; wav stays unset, so "no type"
    // really means no type at all.
    SearchForm form = FormOnDrive();
    form.driveSelected = {drive, false};
    form.mp3 = type;
    form.size = size;
    SearchOutcome outcome;
    // A failed check stops the search before any walk: nothing is found and nothing is handed
    // over.
    QVERIFY(Run(form, &outcome).isEmpty());
    QCOMPARE(outcome.messageText, message);
    QCOMPARE(outcome.message, text);
    QVERIFY(!outcome.handOver);
  }

  void defaults_stop_at_no_drive() {
    // The stored default "c;" selects nothing on this machine.
    const SearchForm form = RestoreSearchForm(SearchCriteria{}, SearchDriveEntries());
    SearchOutcome outcome;
    Run(form, &outcome);
    QCOMPARE(outcome.messageText, kSearchNoDriveText);
  }

  // The row "1.5 KB" shows that the minimum is inclusive: ABC.mp3 at 1536 bytes is kept and
  // small.mp3 at 1535 is not. The row "a?c" shows that the name is matched without regard to case
  // and anywhere in the file name. The file named "mp3" passes the 4 KB minimum (5000 ≥ 4096) but
  // is still left out, because it has no extension.
  void names_sizes_types_data() {
    QTest::addColumn<bool>("mp3");
    QTest::addColumn<bool>("wav");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("live in any case") << true << true << "live" << ""
                                      << QStringList{"Live at Home.mp3", "Olive.wav"};
    QTest::newRow("a?c") << true << false << "a?c" << ""
                         << QStringList{"ABC.mp3", "abc-def.mp3", "abc-trailing.mp3"};
    QTest::newRow("1.5 KB") << true << true << "" << "1.5"
                            << QStringList{"ABC.mp3", "Live at Home.mp3", "Olive.wav",
                                           "untagged.wav"};
    QTest::newRow("upper-case extension, no-dot name never")
        << true << false << "song" << "0" << QStringList{"song.MP3"};
    QTest::newRow("a file named mp3 (5000 bytes) is no mp3") << true << false << "mp3" << "4" << QStringList{};
    QTest::newRow("empty name finds every wav") << false << true << "" << ""
                                                << QStringList{"Olive.wav", "untagged.wav"};
    // "[ab" is the unclosed-bracket case from the pattern table, so no file matches it.
    QTest::newRow("invalid pattern finds nothing") << true << true << "[ab" << "" << QStringList{};
  }
  void names_sizes_types() {
    QFETCH(bool, mp3);
    QFETCH(bool, wav);
    QFETCH(QString, name);
    QFETCH(QString, size);
    QFETCH(QStringList, found);
    SearchForm form = FormOnDrive();
    form.mp3 = mp3;
    form.wav = wav;
    form.name = name;
    form.size = size;
    SearchOutcome outcome;
    QCOMPARE(Run(form, &outcome), found);
    // An empty result gives the "nothing found" message and no hand-over. Any other result is
    // handed over with its count in the message.
    if (found.isEmpty()) {
      QCOMPARE(outcome.messageText, kSearchNothingFoundText);
      QCOMPARE(outcome.message, QStringLiteral("No files were found."));
      QVERIFY(!outcome.handOver);
    } else {
      QCOMPARE(outcome.message, QStringLiteral("Files found: %1").arg(found.size()));
      QVERIFY(outcome.handOver);
    }
  }

  // "artist=abc" matches the tag "ABC" regardless of case but not "ABC DEF", so the whole field is
  // compared. The untagged wav never matches a tag criterion. Several criteria are alternatives,
  // any one of which is enough. With tags on and no criterion ticked, nothing is found.
  void tag_criteria_data() {
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("artist abc: trailing blanks yes, ABC DEF no, untagged wav never")
        << "artist=abc" << QStringList{"abc-trailing.mp3"};
    QTest::newRow("title or year are alternatives")
        << "title=wanted title;year=2001" << QStringList{"abc-def.mp3", "titled.mp3"};
    QTest::newRow("genre index") << "genre=17" << QStringList{"abc-trailing.mp3"};
    QTest::newRow("entered text is not trimmed") << "artist=abc " << QStringList{};
    QTest::newRow("tags on, no criterion: nothing") << "" << QStringList{};
  }
  void tag_criteria() {
    QFETCH(QString, criteria);
    QFETCH(QStringList, found);
    SearchForm form = FormOnDrive();
    form.mp3 = form.wav = true;
    form.considerTags = true;
    // The criteria text is parsed as "key=value;..." pairs. section(u'=', 1) takes everything
    // after the first '=', so a value may itself contain '='. Each comma expression ticks a box
    // and sets its text.
    for (const QString& item : criteria.split(u';', Qt::SkipEmptyParts)) {
      const QString key = item.section(u'=', 0, 0), value = item.section(u'=', 1);
      if (key == "artist") form.matchArtist = true, form.artist = value;
      if (key == "title") form.matchTitle = true, form.title = value;
      if (key == "year") form.matchYear = true, form.year = value;
      if (key == "genre") form.matchGenre = true, form.genre = value.toInt();
    }
    QCOMPARE(Run(form), found);
  }

  // Abort is raised from inside the folder callback while the second folder is being reported. The
  // test then checks that the walk stopped there and still handed over what it had. The last count
  // given to the found callback must equal the size of the final list.
  void cancel_hands_over_the_partial_list() {
    SearchForm form = FormOnDrive();
    form.mp3 = form.wav = true;
    std::atomic<bool> abort{false};
    QStringList folders;
    int lastCount = 0;
    SearchProgress progress;
    progress.folder = [&](const QString& folder) {
      folders << folder;
      if (folders.size() == 2) abort = true;  // the cancel button noticed in the second folder
    };
    progress.found = [&](int count) { lastCount = count; };
    const SearchOutcome outcome = RunSearch(form, abort, progress, {});
    QVERIFY(outcome.aborted);
    QVERIFY(outcome.handOver);
    QCOMPARE(folders.size(), 2);
    QCOMPARE(outcome.found.size(), qsizetype(lastCount));
    QVERIFY(outcome.found.size() < 8);
    QCOMPARE(outcome.message, QStringLiteral("Files found: %1").arg(outcome.found.size()));

    // Cancelled before the first folder: nothing found, still handed over with 0.
    std::atomic<bool> early{true};
    const SearchOutcome none = RunSearch(form, early, {}, {});
    QVERIFY(none.handOver);
    QCOMPARE(none.message, QStringLiteral("Files found: 0"));
  }

  // The Favorites folder under the program folder is searched only when the last drive entry is
  // selected, even though that entry's own root does not exist.
  void favorites_after_the_last_drive() {
    const fs::path favorites = dir_.path() / "program" / "Favorites";
    WriteBytes(favorites / "fav.mp3", 100);
    SearchForm form = FormOnDrive();
    form.mp3 = true;
    form.name = QStringLiteral("fav");
    QCOMPARE(Run(form), QStringList{});  // last drive entry not selected
    form.driveSelected = {false, true};  // the last entry (its root does not exist)
    SearchOutcome outcome;
    QCOMPARE(Run(form, &outcome), QStringList{"fav.mp3"});
    // The list holds full paths; Run reduces them to bare names, so the path itself is checked
    // here.
    QCOMPARE(outcome.found.first(), Q(favorites / "fav.mp3"));
    // The file is removed so that later searches which select the last entry do not find it.
    fs::remove_all(favorites);
  }

  // ftruncate makes sparse files of the exact sizes without writing any data. The minimum is
  // 4194305 KB = 4294968320 bytes, and huge.wav is 4294969344 bytes. Taken modulo 2^32, huge.wav
  // would read 2048 and the minimum 1024, so wraps.wav would pass as well. Only full 64-bit sizes
  // give the single result.
  void over_4_gb_compared_by_full_size() {
    testsupport::TempDir big;
    const fs::path root = big.path() / "drive";
    fs::create_directories(root);
    const int64_t fourGb = int64_t{1} << 32;
    for (auto [name, size] : {std::pair{"huge.wav", fourGb + 2048}, std::pair{"wraps.wav", int64_t{2048}}}) {
      const int fd = ::open((root / name).c_str(), O_CREAT | O_WRONLY, 0644);
      QVERIFY(fd >= 0);
      QCOMPARE(::ftruncate(fd, size), 0);  // sparse: takes no space
      ::close(fd);
    }
    SearchForm form;
    form.driveEntries = {Q(root) + QStringLiteral("/\tbig")};
    form.driveSelected = {true};
    form.wav = true;
    form.size = QStringLiteral("4194305");  // 4 GB + 1 KB
    QCOMPARE(Run(form), QStringList{"huge.wav"});
  }

  // The stored drive list names the CD with the label "DISC 0", while the current entries call it
  // "DISC 1". Only "/" therefore matches on both root and label and is selected again.
  void stored_criteria_round_trip() {
    const QStringList entries = {QStringLiteral("/\t/"), QStringLiteral("/mnt/cd/\tDISC 1")};
    SearchCriteria stored;
    stored.lastSearchData = QStringLiteral("/mnt/cd/\tDISC 0;/\t/;");  // the disc changed
    stored.mp3Ext = true;
    stored.fileName = QStringLiteral("live");
    stored.matchArtist = true;
    stored.artist = QStringLiteral("abc");
    stored.title = QStringLiteral("kept");  // unchecked: not restored
    stored.matchGenre = false;
    stored.genre = 5;
    SearchForm form = RestoreSearchForm(stored, entries);
    QCOMPARE(form.driveSelected, (std::vector<bool>{true, false}));
    QVERIFY(form.mp3 && !form.wav);
    QCOMPARE(form.artist, QStringLiteral("abc"));
    // The title is stored but its box is unticked, so it is not restored. The genre, likewise
    // unticked, comes back as -1 rather than the stored 5.
    QVERIFY(form.title.isEmpty());
    QCOMPARE(form.genre, -1);

    form.driveSelected = {true, true};
    form.title = QStringLiteral("new title");  // unchecked: store keeps "kept"
    form.matchYear = true;
    form.year = QStringLiteral("1999");
    // Selected entries are written in entry order, each followed by ';'. Fields whose box is
    // unticked keep their previous stored value: the title stays "kept" and the genre stays 5.
    StoreSearchForm(form, stored);
    QCOMPARE(stored.lastSearchData, QStringLiteral("/\t/;/mnt/cd/\tDISC 1;"));
    QCOMPARE(stored.title, QStringLiteral("kept"));
    QCOMPARE(stored.year, QStringLiteral("1999"));
    QCOMPARE(stored.genre, int16_t{5});

    // Through the INI store under the keys the settings use.
    const QString ini = Q(dir_.path() / "search.ini");
    {
      // This store lives in its own block, so it is destroyed and its contents written to the INI
      // file before the file is opened again below.
      QSettings store(ini, QSettings::IniFormat);
      AppSettings all;
      all.search = stored;
      SaveSettings(store, all);
    }
    QSettings store(ini, QSettings::IniFormat);
    // These raw key names are the ones the settings file uses on disk.
    QCOMPARE(store.value(QStringLiteral("SearchYear")).toString(), QStringLiteral("1999"));
    QCOMPARE(store.value(QStringLiteral("LastSearchFileName")).toString(), QStringLiteral("live"));
    AppSettings back;
    LoadSettings(store, back);
    QCOMPARE(back.search.lastSearchData, stored.lastSearchData);
    QCOMPARE(back.search.matchYear, true);
  }
};

// The core search needs no widgets, so the runner without a GUI application is enough.
QTEST_GUILESS_MAIN(SearchCoreTest)
#include "search_core_test.moc"

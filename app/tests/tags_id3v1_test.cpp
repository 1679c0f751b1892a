// The ID3v1 record on real files: where a tag is found, how it is written and deleted,
// how text fields are padded and cut, and the genre names.
#include <QFile>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "core/shell/texts.h"
#include "core/tags/id3v1.h"

using namespace velmora;
using testsupport::Bytes;

namespace {

// A run of identical bytes, used as file content ahead of any tag.
Bytes Filler(size_t size, uint8_t value = 0x55) { return Bytes(size, value); }

// Returns the raw bytes of a record with the given identifier, the given title and genre 17, ready
// to append after filler.
Bytes TagBytes(const char* id, const char* title) {
  Id3v1Tag tag = EmptyTag();
  std::memcpy(tag.tagId, id, 3);
  SetTagText(tag.title, QString::fromLatin1(title));
  tag.genre = 17;
  const auto* p = reinterpret_cast<const uint8_t*>(&tag);
  return Bytes(p, p + sizeof tag);
}

QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Gathers reported errors, so a test can require none or exactly one.
struct Collector {
  QStringList messages;
  TagErrorReporter reporter() {
    return [this](const QString& m) { messages.append(m); };
  }
};

}  // namespace

class TagsId3v1Test : public QObject {
  Q_OBJECT

 private slots:
  // A tag counts only when the file is longer than 128 bytes and its last 128 bytes begin with
  // upper-case "TAG". A file that is nothing but a tag reads as untagged.
  void whereATagIsFound_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("hasTag");
    auto bytes = [](const Bytes& b) {
      return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    };
    Bytes exactTag = TagBytes("TAG", "Only a tag");
    Bytes oneMore = Filler(1);
    oneMore.insert(oneMore.end(), exactTag.begin(), exactTag.end());
    Bytes lower = Filler(300);
    Bytes lowerTag = TagBytes("tag", "lower");
    lower.insert(lower.end(), lowerTag.begin(), lowerTag.end());
    QTest::newRow("100 bytes") << bytes(Filler(100)) << false;
    QTest::newRow("128 bytes that are a tag") << bytes(exactTag) << false;
    QTest::newRow("129 bytes ending in a tag") << bytes(oneMore) << true;
    QTest::newRow("lower-case tag") << bytes(lower) << false;
  }

  // Writes the row's bytes and reads the tag. It then writes a new tag and checks that the file
  // grows by 128 only when there was no tag, with every byte in front unchanged.
  void whereATagIsFound() {
    QFETCH(QByteArray, content);
    QFETCH(bool, hasTag);
    testsupport::TempDir dir;
    const QString path = Str(dir / "file.mp3");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    Collector errors;
    const Id3v1Tag tag = ReadTag(path, errors.reporter());
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join("|")));
    QCOMPARE(HasTagIdentifier(tag), hasTag);
    if (!hasTag) {
      // Without a tag, ReadTag returns exactly EmptyTag, whose identifier is three blanks and
      // whose genre is 0.
      const Id3v1Tag empty = EmptyTag();
      QVERIFY2(std::memcmp(&tag, &empty, sizeof tag) == 0, "no tag must read as the empty tag");
      QCOMPARE(tag.genre, uint8_t{0});
      QCOMPARE(QByteArray(tag.tagId, 3), QByteArray("   "));
    } else {
      QCOMPARE(TagText(tag.title), QStringLiteral("Only a tag"));
      QCOMPARE(tag.genre, uint8_t{17});
    }

    // Writing appends when there was no tag, and replaces it when there was one.
    Id3v1Tag written = EmptyTag();
    SetTagText(written.title, QStringLiteral("Written"));
    WriteTag(path, written, errors.reporter());
    QVERIFY(errors.messages.isEmpty());
    // For example, the 129-byte row stays 129 bytes, while the 100-byte row becomes 228.
    const qint64 expected = content.size() + (hasTag ? 0 : 128);
    QCOMPARE(QFileInfo(path).size(), expected);
    const Bytes after = testsupport::ReadFileBytes(dir / "file.mp3");
    // Compares the part in front of the tag: all of the old content when no tag was found,
    // otherwise everything but the old 128 bytes.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(after.data()), content.size() - (hasTag ? 128 : 0)),
             content.left(content.size() - (hasTag ? 128 : 0)));
    const Id3v1Tag reread = ReadTag(path, errors.reporter());
    QVERIFY(HasTagIdentifier(reread));
    QCOMPARE(TagText(reread.title), QStringLiteral("Written"));
  }

  // The offsets follow the record layout: identifier at 0, title at 3, artist at 33, album at 63,
  // year at 93, comment at 97 and genre at 127. Each text field is 30 bytes except the 4-byte
  // year.
  void fieldsArePaddedAndCut() {
    testsupport::TempDir dir;
    const QString path = Str(dir / "song.mp3");
    testsupport::WriteFileBytes(dir / "song.mp3", Filler(1000));
    Id3v1Tag tag = EmptyTag();
    // A 43-character title is cut to its first 30 characters, so "END" never reaches the file.
    SetTagText(tag.title, QString(40, QLatin1Char('x')) + QStringLiteral("END"));
    SetTagText(tag.artist, QStringLiteral("Ærø Ünïcødé ✓"));
    SetTagText(tag.year, QStringLiteral("1999"));
    SetTagText(tag.comment, QString());
    // 200 lies beyond the named genres and must still be stored exactly as given.
    tag.genre = 200;
    Collector errors;
    WriteTag(path, tag, errors.reporter());
    QVERIFY(errors.messages.isEmpty());

    const Bytes file = testsupport::ReadFileBytes(dir / "song.mp3");
    QCOMPARE(file.size(), size_t{1128});
    const char* block = reinterpret_cast<const char*>(file.data()) + 1000;
    QCOMPARE(QByteArray(block, 3), QByteArray("TAG"));
    QCOMPARE(QByteArray(block + 3, 30), QByteArray(30, 'x'));
    // ISO-8859-1 bytes, "?" for a character outside it, blanks up to 30.
    QCOMPARE(QByteArray(block + 33, 30),
             QByteArray("\xC6r\xF8 \xDCn\xEF" "c\xF8" "d\xE9 ?") + QByteArray(17, ' '));
    QCOMPARE(QByteArray(block + 63, 30), QByteArray(30, ' '));
    QCOMPARE(QByteArray(block + 93, 4), QByteArray("1999"));
    QCOMPARE(QByteArray(block + 97, 30), QByteArray(30, ' '));
    QCOMPARE(uint8_t(block[127]), uint8_t{200});
    // The padding throughout the record is blanks, never zero bytes.
    QVERIFY(!QByteArray(block, 128).contains('\0'));

    const Id3v1Tag reread = ReadTag(path, errors.reporter());
    // The character without a single-byte form comes back as "?", and the others come back
    // unchanged.
    QCOMPARE(TagText(reread.artist), QStringLiteral("Ærø Ünïcødé ?"));
    QCOMPARE(TagText(reread.comment), QString());
  }

  // The second write replaces the first tag rather than adding another, leaving 4000 bytes plus
  // one 128-byte block.
  void writingTwiceAddsOneBlock() {
    testsupport::TempDir dir;
    const QString path = Str(dir / "twice.mp3");
    testsupport::WriteFileBytes(dir / "twice.mp3", Filler(4000));
    Id3v1Tag tag = EmptyTag();
    Collector errors;
    SetTagText(tag.title, QStringLiteral("First"));
    WriteTag(path, tag, errors.reporter());
    SetTagText(tag.title, QStringLiteral("Second"));
    WriteTag(path, tag, errors.reporter());
    QCOMPARE(QFileInfo(path).size(), qint64{4128});
    QCOMPARE(TagText(ReadTag(path, errors.reporter()).title), QStringLiteral("Second"));
    QVERIFY(errors.messages.isEmpty());
  }

  // The tag is written into a copy beside the file that replaces it only when complete:
  // a write cut short by the file-size limit (as by a full drive) leaves the file byte for
  // byte and no temporary; a complete one keeps the file's permissions.
  void aFailedWriteLeavesTheFileAsItWas() {
    testsupport::TempDir dir;
    Bytes original = Filler(4000);
    const Bytes oldTag = TagBytes("TAG", "Old title");
    original.insert(original.end(), oldTag.begin(), oldTag.end());
    testsupport::WriteFileBytes(dir / "song.mp3", original);
    std::filesystem::permissions(dir / "song.mp3", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write |
                                                       std::filesystem::perms::group_read);
    const QString path = Str(dir / "song.mp3");
    Id3v1Tag tag = EmptyTag();
    SetTagText(tag.title, QStringLiteral("New title"));
    Collector errors;

    // Saves the file-size limit and ignores SIGXFSZ, so a write past the limit fails with an error
    // instead of ending the test process.
    struct rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4064;  // inside the old tag: an in-place write would stop half way
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    WriteTag(path, tag, errors.reporter());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal handler are both restored before any check, since a failing
    // QCOMPARE returns at once.
    std::signal(SIGXFSZ, previousHandler);

    // Exactly one error, the original bytes and a folder holding only song.mp3 together show that
    // the partial copy was discarded.
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY(testsupport::ReadFileBytes(dir / "song.mp3") == original);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    QCOMPARE(entries, 1);

    errors.messages.clear();
    // Without the limit the same write succeeds. The size stays at 4128, the 4000 bytes in front
    // are untouched and the permissions set above survive.
    WriteTag(path, tag, errors.reporter());
    QVERIFY(errors.messages.isEmpty());
    QCOMPARE(TagText(ReadTag(path, errors.reporter()).title), QStringLiteral("New title"));
    const Bytes now = testsupport::ReadFileBytes(dir / "song.mp3");
    QCOMPARE(now.size(), original.size());
    QVERIFY(std::equal(now.begin(), now.begin() + 4000, original.begin()));
    QCOMPARE(std::filesystem::status(dir / "song.mp3").permissions(),
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                 std::filesystem::perms::group_read);
  }

  // Bytes 125 and 126 of the record (97 + 28 and 97 + 29) hold a zero and the track number 7.
  // ReadTag must return the 30-byte comment field raw, including both bytes.
  void commentWithTrackNumberReadsAsComment() {
    testsupport::TempDir dir;
    Bytes file = Filler(500);
    Bytes tag = TagBytes("TAG", "T");
    std::memcpy(tag.data() + 97, "Twenty-eight characters long", 28);
    tag[97 + 28] = 0;
    tag[97 + 29] = 7;  // a track number in the style of later tag versions
    file.insert(file.end(), tag.begin(), tag.end());
    testsupport::WriteFileBytes(dir / "track.mp3", file);
    Collector errors;
    const Id3v1Tag read = ReadTag(Str(dir / "track.mp3"), errors.reporter());
    QCOMPARE(QByteArray(read.comment, 30),
             QByteArray("Twenty-eight characters long") + QByteArray("\0\x07", 2));
  }

  // Reading a missing file reports the message below once, naming only the file name, and returns
  // a tag without an identifier.
  void failuresAreReportedOnce() {
    testsupport::TempDir dir;
    Collector errors;
    const Id3v1Tag missing = ReadTag(Str(dir / "gone.mp3"), errors.reporter());
    QVERIFY(!HasTagIdentifier(missing));
    QCOMPARE(errors.messages.size(), 1);
    QCOMPARE(errors.messages.first(),
             QStringLiteral("Error writing to file gone.mp3!\nThe file may be in use by another "
                            "program or is write-protected."));

    // A folder in place of the file: every step fails, the message comes once.
    const auto folder = dir / "folder.mp3";
    std::filesystem::create_directory(folder);
    errors.messages.clear();
    WriteTag(Str(folder), EmptyTag(), errors.reporter());
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY(errors.messages.first().startsWith(QStringLiteral("Error writing to file folder.mp3!")));
    // The folder must still exist after the failed write.
    QVERIFY(std::filesystem::is_directory(folder));
  }

  // Every value from 148 up to 255 gives "Unknown". Each value below kNamedGenres has a real name.
  void genreNames() {
    QCOMPARE(GenreName(0), QStringLiteral("Blues"));
    QCOMPARE(GenreName(12), QStringLiteral("Other"));
    QCOMPARE(GenreName(29), QStringLiteral("Jazz & Funk"));
    QCOMPARE(GenreName(147), QStringLiteral("Synthpop"));
    QCOMPARE(GenreName(148), QStringLiteral("Unknown"));
    QCOMPARE(GenreName(200), QStringLiteral("Unknown"));
    QCOMPARE(GenreName(255), QStringLiteral("Unknown"));
    for (int g = 0; g < kNamedGenres; ++g)
      QVERIFY2(!GenreName(g).isEmpty() && GenreName(g) != QStringLiteral("Unknown"),
               qPrintable(QStringLiteral("genre %1 has no name").arg(g)));
  }

  // The editor's list holds the same 148 genres as GenreName. Six entries are worded differently,
  // and some carry a trailing blank that trimmed() removes for the comparison.
  void editorGenreListDiffersOnlyInWording() {
    const auto& list = GenreListEntries();
    QCOMPARE(list.size(), size_t{148});
    const QList<int> reworded = {29, 40, 54, 67, 85, 123};
    for (int g = 0; g < kNamedGenres; ++g) {
      const QString entry = QString::fromLatin1(list[size_t(g)]);
      // Trailing blanks occur exactly on entries 126 to 140 and 142 to 146. For example, entry 146
      // is "Jpop " but entry 147 is "Synthpop".
      const bool blankEnd = (g >= 126 && g <= 140) || (g >= 142 && g <= 146);
      QCOMPARE(entry.endsWith(QLatin1Char(' ')), blankEnd);
      if (reworded.contains(g)) {
        QVERIFY2(entry != GenreName(g), qPrintable(entry));
      } else {
        QCOMPARE(entry.trimmed(), GenreName(g));
      }
    }
    QCOMPARE(QString::fromLatin1(list[29]), QStringLiteral("Jazz+Funk"));
    QCOMPARE(QString::fromLatin1(list[146]), QStringLiteral("Jpop "));
    QCOMPARE(QString::fromLatin1(list[147]), QStringLiteral("Synthpop"));
  }
};

QTEST_MAIN(TagsId3v1Test)
#include "tags_id3v1_test.moc"

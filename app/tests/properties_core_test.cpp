// The file properties without a window: MP3, WAV and WMA information, saving and deleting
// the tag of an MP3 file, through the real wave engine library and the media layer.
#include <QTest>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <testsupport/tempdir.h>
#include <testsupport/tools.h>
#include <testsupport/wav.h>
#include <velmora/media.h>

#include "core/shell/binder.h"
#include "core/properties/file_properties.h"
#include "core/properties/wma_info.h"
#include "core/tags/id3v1.h"

using namespace velmora;
namespace fs = std::filesystem;
using testsupport::Bytes;

namespace {

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Used as the length callback for ReadFileProperties. It gives the media layer's length in
// milliseconds, or -1 when the file does not open. The tests that pass {} instead get a playback
// time of 00:00:00.
int64_t MediaLength(const QString& path) {
  media::Player player;
  if (player.Open(path.toStdString()) != media::Result::Ok) return -1;
  return player.LengthMs();
}

// Interleaved 16-bit samples of a 440 Hz sine at amplitude 8000, with the same value on every
// channel. For example, 44100 Hz, 2 channels and 2.0 s give 88 200 frames and 176 400 samples.
Bytes Tone(uint32_t rate, int channels, double seconds) {
  std::vector<int16_t> samples;
  const size_t frames = size_t(rate * seconds);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples.push_back(int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(i) / rate)));
  return testsupport::ToBytes(samples);
}

// Builds a fresh ID3v1 block with the "TAG" identifier, a title and a raw genre byte, and appends
// it to the end of the file. Calling it twice leaves two blocks. The cast lets out-of-list values
// such as 200 through.
void AppendTag(const fs::path& path, const char* title, int genre) {
  Id3v1Tag tag = EmptyTag();
  std::memcpy(tag.tagId, "TAG", 3);
  SetTagText(tag.title, QString::fromLatin1(title));
  tag.genre = static_cast<decltype(tag.genre)>(genre);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(&tag), sizeof tag);
}

// The information block uses CRLF between lines, so it is split on that pair.
QStringList Lines(const FileProperties& p) { return p.info.split(QStringLiteral("\r\n")); }

}  // namespace

class PropertiesCoreTest : public QObject {
  Q_OBJECT

  testsupport::TempDir dir_;
  // Collects both tag error reports and library bind failures. cleanup fails any test that leaves
  // a message behind, so each test must finish without one.
  QStringList messages_;
  fs::path mp3_;  // 2 s, 44100 Hz stereo, 128 kbps, no tag

  TagErrorReporter Report() {
    return [this](const QString& m) { messages_ << m; };
  }

 private slots:
  // Points the bindings at the built libraries and routes bind failures into messages_. It then
  // makes the 2 s, 128 kbps constant-rate MP3 fixture with lame. If lame is missing, the skip here
  // skips the whole test case, because every MP3 test copies this fixture.
  void initTestCase() {
    SetLibraryFolder(QStringLiteral(VELMORA_BUILD_LIB_DIR));
    SetBindFailureHandler([this](const QString& m) { messages_ << m; });
    if (!testsupport::HaveTool("lame")) QSKIP("lame is needed to make the MP3 fixture");
    const fs::path wav = dir_ / "tone.wav";
    testsupport::WritePcm16Wav(wav, 44100, 2, testsupport::ToSamples(Tone(44100, 2, 2.0)));
    mp3_ = dir_ / "tone.mp3";
    const auto r = testsupport::RunTool({"lame", "--quiet", "-b", "128", "--cbr", "-t",
                                         wav.string(), mp3_.string()});
    QCOMPARE(r.exitCode, 0);
  }
  void cleanupTestCase() { SetBindFailureHandler({}); }
  void init() { messages_.clear(); }
  void cleanup() { QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n'))); }

  // 3 670 016 / 1 048 576 is exactly 3.5, and an exact whole megabyte prints as "1". 1 300 000 / 1
  // 048 576 ≈ 1.2398, which gives 1.24. 0.125 and 0.375 are exact in binary, so they are true
  // ties: half to even gives 0.12 and 0.38. 3725 s is 1 h 2 min 5 s.
  void pieces_data() {
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3 670 016 bytes") << MegabytesText(3670016) << "3.5";
    QTest::newRow("1 MB exactly") << MegabytesText(1048576) << "1";
    QTest::newRow("two decimals") << MegabytesText(1300000) << "1.24";
    QTest::newRow("half to even down") << RoundedText(0.125, 2) << "0.12";
    QTest::newRow("half to even up") << RoundedText(0.375, 2) << "0.38";
    QTest::newRow("ten seconds") << PlayingTimeText(10) << "00:00:10";
    QTest::newRow("an hour and more") << PlayingTimeText(3725) << "01:02:05";
    QTest::newRow("format 1") << WaveFormatName(1) << "PCM";
    QTest::newRow("format 85") << WaveFormatName(85) << "MPEG Layer 3";
    QTest::newRow("format 4 unknown") << WaveFormatName(4) << "- Unknown -";
  }
  void pieces() {
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
  }

  // The extension is matched without regard to case. "/x/mp3" has no dot, so it counts as Other
  // even though its name is mp3.
  void kind_by_extension_in_any_case_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::newRow("Mp3") << "/x/Song.Mp3" << int(PropertiesKind::Mp3);
    QTest::newRow("WAV") << "/x/a.WAV" << int(PropertiesKind::Wav);
    QTest::newRow("wma") << "/x/a.wma" << int(PropertiesKind::Wma);
    QTest::newRow("other") << "/x/a.ogg" << int(PropertiesKind::Other);
    QTest::newRow("no extension") << "/x/mp3" << int(PropertiesKind::Other);
  }
  void kind_by_extension_in_any_case() {
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(int(PropertiesKindOf(path)), kind);
  }

  // The list has 148 entries, genres 0 to 147, in the same order as GenreName.
  void genre_list_has_the_named_genres() {
    const QStringList list = PropertiesGenreList();
    QCOMPARE(list.size(), qsizetype(148));
    QCOMPARE(list.first(), GenreName(0));
    QCOMPARE(list.last(), GenreName(147));
  }

  void mp3_information_block() {
    // MediaLength is passed here so the playback time is known. A file without a tag reads as
    // empty texts with genre -1, and every editing switch is on for MP3.
    const FileProperties p = ReadFileProperties(Q(mp3_), Report(), MediaLength);
    QCOMPARE(int(p.kind), int(PropertiesKind::Mp3));
    QVERIFY(p.title.isEmpty() && p.artist.isEmpty() && p.comment.isEmpty());
    QCOMPARE(p.genre, -1);
    QVERIFY(p.textsEnabled && p.genreEnabled && p.saveEnabled && p.deleteEnabled);
    const QStringList lines = Lines(p);
    QCOMPARE(lines.size(), qsizetype(10));
    QCOMPARE(lines[0], QStringLiteral("MP3 Info:"));
    QCOMPARE(lines[1], QStringLiteral("File size %1 MB").arg(MegabytesText(int64_t(fs::file_size(mp3_)))));
    QCOMPARE(lines[2], QStringLiteral("Playback time 00:00:02"));
    QCOMPARE(lines[3], QStringLiteral("MPEG 1.0 Layer 3"));
    // The count is the wave engine library's own.
    BoundFunction<int32_t(const char*)> numFrames(kSonabusLibrary, "MP3GetNumFrames");
    const int32_t frames = numFrames.Call(mp3_.c_str()).value_or(-1);
    QVERIFY2(frames >= 70 && frames <= 82, qPrintable(QString::number(frames)));  // about 2 s
    QCOMPARE(lines[4], QStringLiteral("128kbps, %1 frames").arg(frames));
    QCOMPARE(lines[5], QStringLiteral("44100 Hz, Joint Stereo"));
    QCOMPARE(lines[6], QStringLiteral("CRC: No"));
    QCOMPARE(lines[8], QStringLiteral("Original: No"));
    QCOMPARE(lines[9], QStringLiteral("Pre-amplification: None"));
  }

  // With no tag, saving with genre -1 appends a fresh 128-byte block and stores genre 0. Reading
  // the file again then selects genre 0.
  void mp3_without_tag_saves_genre_0() {
    const fs::path path = dir_ / "Untagged.Mp3";  // mixed case counts as MP3
    fs::copy_file(mp3_, path, fs::copy_options::overwrite_existing);
    const auto before = fs::file_size(path);
    const FileProperties p = ReadFileProperties(Q(path), Report(), {});
    QVERIFY(p.title.isEmpty() && p.year.isEmpty());
    QCOMPARE(p.genre, -1);
    QVERIFY(SavePropertiesTag(Q(path), QStringLiteral("New title"), QStringLiteral("Me"), {}, {},
                              {}, -1, Report()));
    QCOMPARE(fs::file_size(path), before + 128);
    const Id3v1Tag tag = ReadTag(Q(path), Report());
    QVERIFY(HasTagIdentifier(tag));
    QCOMPARE(int(static_cast<unsigned char>(tag.genre)), 0);
    QCOMPARE(TagText(tag.title), QStringLiteral("New title"));
    const FileProperties again = ReadFileProperties(Q(path), Report(), {});
    QCOMPARE(again.artist, QStringLiteral("Me"));
    QCOMPARE(again.genre, 0);
  }

  // Genre 200 is past the last list entry (147), so it selects nothing (-1). Saving writes over
  // the existing block, leaving the size unchanged, and stores 0. Only the last 128 bytes count,
  // so appending a block with 17 changes the genre read.
  void genre_200_selects_nothing_and_saves_0() {
    const fs::path path = dir_ / "genre200.mp3";
    fs::copy_file(mp3_, path, fs::copy_options::overwrite_existing);
    AppendTag(path, "Odd genre", 200);
    const FileProperties p = ReadFileProperties(Q(path), Report(), {});
    QCOMPARE(p.title, QStringLiteral("Odd genre"));
    QCOMPARE(p.genre, -1);
    const auto size = fs::file_size(path);
    QVERIFY(SavePropertiesTag(Q(path), p.title, p.artist, p.album, p.year, p.comment, p.genre,
                              Report()));
    QCOMPARE(fs::file_size(path), size);  // written over the old tag
    QCOMPARE(int(static_cast<unsigned char>(ReadTag(Q(path), Report()).genre)), 0);

    AppendTag(path, "Now 17", 17);  // a second block at the end: that one counts
    QCOMPARE(ReadFileProperties(Q(path), Report(), {}).genre, 17);
  }

  // 3 670 016 zero bytes give exactly 3.5 MB. With no length callback, the playback time stays
  // zero.
  void size_line_of_3_670_016_bytes() {
    const fs::path path = dir_ / "big.MP3";
    std::ofstream(path, std::ios::binary) << std::string(3670016, '\0');
    const QStringList lines = Lines(ReadFileProperties(Q(path), Report(), {}));
    QCOMPARE(lines[1], QStringLiteral("File size 3.5 MB"));
    QCOMPARE(lines[2], QStringLiteral("Playback time 00:00:00"));  // no length known
  }

  // Deleting removes exactly the appended block, leaving the file byte-for-byte as before.
  // Deleting from an untagged MP3 still reports success and changes nothing. For a WAV file, both
  // save and delete return false and leave the bytes alone.
  void delete_tag_and_delete_without_tag() {
    const fs::path path = dir_ / "del.mp3";
    fs::copy_file(mp3_, path, fs::copy_options::overwrite_existing);
    const auto plain = testsupport::ReadFileBytes(path);
    AppendTag(path, "Going", 5);
    QVERIFY(DeletePropertiesTag(Q(path), Report()));
    QCOMPARE(testsupport::ReadFileBytes(path), plain);
    // Without a tag nothing changes, and the file reads as before.
    QVERIFY(DeletePropertiesTag(Q(path), Report()));
    QCOMPARE(testsupport::ReadFileBytes(path), plain);
    const FileProperties p = ReadFileProperties(Q(path), Report(), {});
    QVERIFY(p.title.isEmpty());
    QCOMPARE(p.genre, -1);
    // Other kinds are never written.
    const fs::path wav = dir_ / "keep.wav";
    testsupport::WritePcm16Wav(wav, 8000, 1, std::vector<int16_t>(800, 0));
    const auto wavBytes = testsupport::ReadFileBytes(wav);
    QVERIFY(!SavePropertiesTag(Q(wav), QStringLiteral("x"), {}, {}, {}, {}, 0, Report()));
    QVERIFY(!DeletePropertiesTag(Q(wav), Report()));
    QCOMPARE(testsupport::ReadFileBytes(wav), wavBytes);
  }

  // Stereo data is 44100 × 2 × 2 × 10 = 1 764 000 bytes plus a 44-byte header, which is 1 764 044
  // bytes, or 1.68 MB. Mono is 882 044 bytes, or 0.84 MB. Format tag 4 has no name, yet its rate,
  // bits and channels are still shown.
  void wav_information_data() {
    QTest::addColumn<int>("formatTag");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("stereo PCM, 1 764 044 bytes")
        << 1 << 2
        << QStringList{"WAV info:", "File size 1.68 MB", "Playback time 00:00:10",
                       "Compression: PCM", "44100 Hz, ", "16 Bit, ", "Stereo"};
    QTest::newRow("mono") << 1 << 1
                          << QStringList{"WAV info:", "File size 0.84 MB", "Playback time 00:00:10",
                                         "Compression: PCM", "44100 Hz, ", "16 Bit, ", "Mono"};
    QTest::newRow("format tag 4")
        << 4 << 2
        << QStringList{"WAV info:", "File size 1.68 MB", "Playback time 00:00:10",
                       "Compression: - Unknown -", "44100 Hz, ", "16 Bit, ", "Stereo"};
  }
  void wav_information() {
    QFETCH(int, formatTag);
    QFETCH(int, channels);
    QFETCH(QStringList, expected);
    const fs::path path = dir_ / "ten.wav";
    testsupport::WavSpec spec;
    spec.formatTag = uint16_t(formatTag);
    spec.channels = uint16_t(channels);
    // Writes 88 200 bytes per channel for each of 10 seconds. The rest of the WavSpec keeps its
    // defaults, which the expected lines show as 44100 Hz and 16 bits.
    testsupport::WriteWav(path, spec, Bytes(size_t(176400 / 2 * channels * 10), 0));
    if (channels == 2) QCOMPARE(fs::file_size(path), uintmax_t{1764044});
    const FileProperties p = ReadFileProperties(Q(path), Report(), {});
    QCOMPARE(Lines(p), expected);
    QVERIFY(p.title.isEmpty());
    // For WAV, every editing switch is off.
    QVERIFY(!p.textsEnabled && !p.genreEnabled && !p.saveEnabled && !p.deleteEnabled);
  }

  // Text that is not a wave file still yields an information block, with zero time and an unknown
  // compression. Because of the cleanup check, it must also yield no message.
  void unreadable_wav_opens_with_zero_time() {
    const fs::path path = dir_ / "broken.wav";
    std::ofstream(path, std::ios::binary) << "not a wave file";
    const QStringList lines = Lines(ReadFileProperties(Q(path), Report(), {}));
    QCOMPARE(lines[2], QStringLiteral("Playback time 00:00:00"));
    QCOMPARE(lines[3], QStringLiteral("Compression: - Unknown -"));
  }

  // ffmpeg writes the WMA with metadata; the WM/AuthorURL field is expected to come back as the
  // url. The bit-rate line is matched only as "Bit rate 12…kbps" because the figure read back can
  // differ slightly from 128. Save is enabled for WMA, yet SavePropertiesTag returns false and
  // writes nothing.
  void wma_fields_from_ffmpeg() {
    if (!testsupport::HaveTool("ffmpeg")) QSKIP("ffmpeg is needed to make the WMA fixture");
    const fs::path wav = dir_ / "forwma.wav";
    testsupport::WritePcm16Wav(wav, 44100, 2, testsupport::ToSamples(Tone(44100, 2, 3.0)));
    const fs::path wma = dir_ / "song.WMA";
    const auto r = testsupport::RunTool(
        {"ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a", "wmav2", "-b:a", "128k",
         "-metadata", "title=Wma Title", "-metadata", "artist=Wma Artist", "-metadata",
         "album=Wma Album", "-metadata", "comment=Wma comment", "-metadata", "date=2004",
         "-metadata", "WM/AuthorURL=http://example.org/band", wma.string()});
    QCOMPARE(r.exitCode, 0);
    const FileProperties p = ReadFileProperties(Q(wma), Report(), {});
    QCOMPARE(int(p.kind), int(PropertiesKind::Wma));
    QCOMPARE(p.title, QStringLiteral("Wma Title"));
    QCOMPARE(p.artist, QStringLiteral("Wma Artist"));
    QCOMPARE(p.album, QStringLiteral("Wma Album"));
    QCOMPARE(p.comment, QStringLiteral("Wma comment"));
    QCOMPARE(p.year, QStringLiteral("2004"));
    QCOMPARE(p.url, QStringLiteral("http://example.org/band"));
    const QStringList lines = Lines(p);
    QCOMPARE(lines.size(), qsizetype(6));
    QCOMPARE(lines[0], QStringLiteral("WMA info:"));
    QCOMPARE(lines[2], QStringLiteral("Playback time 00:00:03"));
    QVERIFY2(lines[3].startsWith(QStringLiteral("Bit rate 12")) && lines[3].endsWith("kbps"),
             qPrintable(lines[3]));
    QCOMPARE(lines[4], QStringLiteral("44100 Hz, 16 Bit, Stereo"));
    QCOMPARE(lines[5], QStringLiteral("Protected: No"));
    QVERIFY(p.saveEnabled && !p.deleteEnabled && !p.genreEnabled && !p.textsReadOnly);
    // Saving writes nothing to a WMA file.
    const auto bytes = testsupport::ReadFileBytes(wma);
    QVERIFY(!SavePropertiesTag(Q(wma), QStringLiteral("x"), {}, {}, {}, {}, 0, Report()));
    QCOMPARE(testsupport::ReadFileBytes(wma), bytes);
  }

  // Only http, https, ftp and mailto are accepted. An http address also needs a host; file URLs,
  // plain paths, javascript and empty text are refused.
  void urls_opened_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("openable");
    QTest::newRow("http") << "http://example.org/x" << true;
    QTest::newRow("https") << "https://example.org" << true;
    QTest::newRow("ftp") << "ftp://files.example.org/a" << true;
    QTest::newRow("mailto") << "mailto:band@example.org" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("plain path") << "/usr/bin/xterm" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("http without host") << "http:///x" << false;
  }
  void urls_opened() {
    QFETCH(QString, text);
    QFETCH(bool, openable);
    QCOMPARE(IsOpenableUrl(text), openable);
  }
};

// Runs the test without any GUI, since no window is made.
QTEST_GUILESS_MAIN(PropertiesCoreTest)
#include "properties_core_test.moc"

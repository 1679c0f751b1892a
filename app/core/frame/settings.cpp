/*
 * Reads and writes the program's settings in a QSettings store with fixed organization and
 * application names, filling the single AppSettings object that Settings() returns. Every value is
 * read as text and parsed here: numbers by their leading numeric part, clamped to the field's
 * type, and booleans from True/False or any number. Folders and drives are checked against the
 * disk. The parameterless LoadSettings and SaveSettings open a fresh store per call and free it
 * afterwards; saving syncs before returning. Some keys are only read and others only written, and
 * setValue leaves any key it does not write as it was in the store.
 */
#include "core/frame/settings.h"

#include "core/browser/paths.h"
#include "core/browser/drives.h"
#include "core/frame/program_paths.h"

#include <QRegularExpression>
#include <QSettings>

#include <cmath>
#include <limits>
#include <memory>

namespace velmora {
namespace {

// A missing key gives the fallback; a key that is present but empty gives empty text, not the
// fallback.
QString ReadText(QSettings& store, const char* key, const QString& fallback) {
  const QVariant value = store.value(QLatin1String(key));
  return value.isValid() ? value.toString() : fallback;
}

template <typename T>
T ReadNumber(QSettings& store, const char* key, const char* fallback) {
  return static_cast<T>(ReadNumberText(ReadText(store, key, QLatin1String(fallback)),
                                       std::numeric_limits<T>::min(),
                                       std::numeric_limits<T>::max()));
}

bool ReadBoolean(QSettings& store, const char* key, bool fallback) {
  // The fallback is encoded as "1" or "0" for a missing key and passed again for stored text that
  // parses as neither a word nor a number.
  return ReadBooleanText(ReadText(store, key, fallback ? QStringLiteral("1") : QStringLiteral("0")),
                         fallback);
}

// Written as True/False, which ReadBooleanText reads back in any letter case.
QString BooleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Last source/target folder: a folder on a CD-ROM drive that is gone falls back to the
// user's folder; a missing folder on another kind of drive is kept (the pane falls back
// when it cannot open it).
QString FixFolder(QSettings& store, const char* key) {
  const QString folder = AddBackslash(ReadText(store, key, UserHomeFolder()));
  if (!DirectoryExists(folder) && IsCdRomPath(folder)) return UserHomeFolder();
  return folder;
}

QString FixDrive(QSettings& store, const char* key) {
  // When the home folder has no drive, the root stands in. A stored drive is kept only while it
  // exists; otherwise the home folder itself is returned, not its drive.
  QString fallback = DriveOfPath(UserHomeFolder());
  if (fallback.isEmpty()) fallback = QStringLiteral("/");
  const QString drive = AddBackslash(ReadText(store, key, fallback));
  return FileExists(drive) ? drive : UserHomeFolder();
}

}  // namespace

int64_t ReadNumberText(const QString& text, int64_t minimum, int64_t maximum) {
  // The leading numeric part counts ("12abc" is 12, "abc" is 0); halves round to even.
  static const QRegularExpression leading(
      QStringLiteral("^\\s*([-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?)"));
  const QRegularExpressionMatch match = leading.match(text);
  if (!match.hasMatch()) return 0;
  const double value = std::nearbyint(match.captured(1).toDouble());
  // Clamping compares doubles before the cast, so text such as "1e30" yields the maximum instead
  // of overflowing int64_t.
  if (value <= static_cast<double>(minimum)) return minimum;
  if (value >= static_cast<double>(maximum)) return maximum;
  return static_cast<int64_t>(value);
}

bool ReadBooleanText(const QString& text, bool fallback) {
  const QString trimmed = text.trimmed();
  if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const double number = trimmed.toDouble(&ok);
  if (ok) return number != 0.0;
  return fallback;
}

AppSettings& Settings() {
  // Built on the first call and shared by every caller for the rest of the program.
  static AppSettings settings;
  return settings;
}

// The caller owns the returned store; each caller here holds it in a unique_ptr.
QSettings* OpenSettingsStore() {
  // The native format on Linux is an INI file named <application>.conf.
  return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VELMORA"),
                       QStringLiteral("VELMORA_ENCODER"));
}

void LoadSettings() {
  std::unique_ptr<QSettings> store(OpenSettingsStore());
  LoadSettings(*store, Settings());
}

void SaveSettings() {
  std::unique_ptr<QSettings> store(OpenSettingsStore());
  SaveSettings(*store, Settings());
  store->sync();
}

// Reads only this one key from a fresh store, without loading the rest into Settings().
bool ReadAutoplaySetting() {
  std::unique_ptr<QSettings> store(OpenSettingsStore());
  return ReadNumber<int16_t>(*store, "Autoplay", "0") != 0;
}

// Only the fields read here are set; every other field of s keeps the value it had.
void LoadSettings(QSettings& store, AppSettings& s) {
  s.autoSaveLog = ReadNumber<int16_t>(store, "AutoSaveLog", "1");
  SearchCriteria& q = s.search;
  q.lastSearchData = ReadText(store, "sLastSearchData", QStringLiteral("c;"));
  q.mp3Ext = ReadBoolean(store, "LastSearchMP3Ext", false);
  q.wavExt = ReadBoolean(store, "LastSearchWavExt", false);
  q.fileName = ReadText(store, "LastSearchFileName", QString());
  q.fileSize = ReadText(store, "LastSearchFileSize", QString());
  q.chkTitle = ReadBoolean(store, "ChkSearchTitle", false);
  q.chkArtist = ReadBoolean(store, "ChkSearchArtist", false);
  q.chkAlbum = ReadBoolean(store, "ChkSearchAlbum", false);
  q.chkYear = ReadBoolean(store, "ChkSearchYear", false);
  q.chkComment = ReadBoolean(store, "ChkSearchComment", false);
  q.chkGenre = ReadBoolean(store, "ChkSearchGenre", false);
  q.title = ReadText(store, "SearchTitle", QString());
  q.artist = ReadText(store, "SearchArtist", QString());
  q.album = ReadText(store, "SearchAlbum", QString());
  q.year = ReadText(store, "SearchYear", QString());
  q.comment = ReadText(store, "SearchComment", QString());
  q.genre = ReadNumber<int16_t>(store, "SearchGenre", "-1");
  s.askTrackInfo = ReadNumber<int16_t>(store, "AskTrackInfo", "0");
  s.numberBurnedCD = ReadNumber<int32_t>(store, "NumberBurnedCD", "0");
  s.catalogCheck = ReadNumber<int16_t>(store, "CatalogCheck", "0");
  s.soundcardSelectedIn = ReadNumber<int16_t>(store, "SoundcardSelectedIn", "-1");
  s.soundcardSelectedOut = ReadNumber<int16_t>(store, "SoundcardSelectedOut", "-1");
  s.lastSourceFolder = FixFolder(store, "sLastWavePath");
  s.lastTargetFolder = FixFolder(store, "sLastMP3Path");
  s.lastSourceDrive = FixDrive(store, "sLastSourceDrive");
  s.lastTargetDrive = FixDrive(store, "sLastDestinationDrive");
  // Only a stored 1 turns the assistant on: "2" gives false, and "-1" clamps to 0 for uint8_t and
  // gives false.
  s.showStartAssistant = ReadNumber<uint8_t>(store, "ShowStartAssistant", "1") == 1;
  Mp3QualitySettings& m = s.quality;
  m.maxBitRate = ReadNumber<int16_t>(store, "MP3MaxBitRate", "8");
  m.minBitRate = ReadNumber<int16_t>(store, "MP3MinBitRate", "8");
  m.quality = ReadNumber<int16_t>(store, "MP3Quality", "0");
  m.stereoMode = ReadNumber<int16_t>(store, "MP3StereoMode", "0");
  m.vbrQuality = ReadNumber<int16_t>(store, "MP3VBrQuality", "0");
  m.cbr = ReadBoolean(store, "MP3CBR", true);
  m.vbr = ReadBoolean(store, "MP3VBR", false);
  m.vbrWriteHeader = ReadBoolean(store, "MP3VBRWriteHeader", false);
  m.copyright = ReadBoolean(store, "MP3Copyright", true);
  m.original = ReadBoolean(store, "MP3Orginal", false);
  m.privateFlag = ReadBoolean(store, "MP3Private", false);
  m.writeCrc = ReadBoolean(store, "MP3WriteCRC", false);
  // Saved as -1 or 0; any nonzero stored number reads true.
  s.autoplay = ReadNumber<int16_t>(store, "Autoplay", "0") != 0;
}

// Every value is stored as text: numbers in decimal and flags as True/False, except Autoplay and
// ShowStartAssistant, which use their own numbers.
void SaveSettings(QSettings& store, const AppSettings& s) {
  auto put = [&store](const char* key, const QString& value) {
    store.setValue(QLatin1String(key), value);
  };
  auto number = [](int64_t value) { return QString::number(value); };
  const SearchCriteria& q = s.search;
  // Always written empty.
  put("TemporaryDirectory", QString());
  put("sLastSearchData", q.lastSearchData);
  put("LastSearchMP3Ext", BooleanText(q.mp3Ext));
  put("LastSearchWavExt", BooleanText(q.wavExt));
  put("LastSearchFileName", q.fileName);
  put("LastSearchFileSize", q.fileSize);
  put("Drive0", number(s.drive0));
  put("Drive1", number(s.drive1));
  put("Dir0", s.dir0);
  put("Dir1", s.dir1);
  put("Autoplay", s.autoplay ? QStringLiteral("-1") : QStringLiteral("0"));
  put("ChkSearchTitle", BooleanText(q.chkTitle));
  put("ChkSearchArtist", BooleanText(q.chkArtist));
  put("ChkSearchAlbum", BooleanText(q.chkAlbum));
  put("ChkSearchYear", BooleanText(q.chkYear));
  put("ChkSearchComment", BooleanText(q.chkComment));
  put("ChkSearchGenre", BooleanText(q.chkGenre));
  put("SearchTitle", q.title);
  put("SearchArtist", q.artist);
  put("SearchAlbum", q.album);
  put("SearchYear", q.year);
  put("SearchComment", q.comment);
  put("SearchGenre", number(q.genre));
  put("ShowStartAssistant", s.showStartAssistant ? QStringLiteral("1") : QStringLiteral("0"));
  // Paths are stored with AddBackslash applied, the same form FixFolder and FixDrive produce when
  // reading them.
  put("sLastMP3Path", AddBackslash(s.lastTargetFolder));
  put("sLastWavePath", AddBackslash(s.lastSourceFolder));
  put("sLastDestinationDrive", AddBackslash(s.lastTargetDrive));
  put("sLastSourceDrive", AddBackslash(s.lastSourceDrive));
  const Mp3QualitySettings& m = s.quality;
  put("MP3MaxBitRate", number(m.maxBitRate));
  put("MP3MinBitRate", number(m.minBitRate));
  put("MP3Quality", number(m.quality));
  put("MP3StereoMode", number(m.stereoMode));
  put("MP3VBrQuality", number(m.vbrQuality));
  put("MP3CBR", BooleanText(m.cbr));
  put("MP3VBR", BooleanText(m.vbr));
  put("MP3VBRWriteHeader", BooleanText(m.vbrWriteHeader));
  put("MP3Copyright", BooleanText(m.copyright));
  put("MP3Orginal", BooleanText(m.original));
  put("MP3Private", BooleanText(m.privateFlag));
  put("MP3WriteCRC", BooleanText(m.writeCrc));
}

}  // namespace velmora

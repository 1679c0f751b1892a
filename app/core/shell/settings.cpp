/*
 * Maps the in-memory AppSettings to flat text keys of a QSettings store and back. Keys that are
 * read and written alike are listed once, in typed tables of member pointers, which the LoadKeys
 * and SaveKeys overloads walk; LoadSettings and SaveSettings handle the remaining keys one by one.
 * Every value is read as text and decoded by ReadNumberText or ReadBooleanText, so malformed or
 * out-of-range values end up clamped or defaulted rather than failing. Folder and drive keys are
 * checked against the file system while loading. The parameterless LoadSettings and SaveSettings
 * open a new store on each call.
 */
#include "core/shell/settings.h"

#include "core/browser/paths.h"
#include "core/browser/drives.h"
#include "core/shell/program_paths.h"

#include <QRegularExpression>
#include <QSettings>

#include <cmath>
#include <limits>
#include <memory>

namespace velmora {
namespace {

// Only a missing key uses the fallback; a key stored with an empty value returns the empty text.
QString ReadText(QSettings& store, const char* key, const QString& fallback) {
  const QVariant value = store.value(QLatin1String(key));
  return value.isValid() ? value.toString() : fallback;
}

// The fallback is text so it goes through the same decoding as stored values, clamped to T's
// range: "70000" as int16_t gives 32767, and "-1" as uint8_t gives 0.
template <typename T>
T ReadNumber(QSettings& store, const char* key, const char* fallback) {
  return static_cast<T>(ReadNumberText(ReadText(store, key, QLatin1String(fallback)),
                                       std::numeric_limits<T>::min(),
                                       std::numeric_limits<T>::max()));
}

// The fallback becomes "1" or "0", so a missing key decodes to it through the numeric branch,
// while unparsable stored text returns it directly.
bool ReadBoolean(QSettings& store, const char* key, bool fallback) {
  return ReadBooleanText(ReadText(store, key, fallback ? QStringLiteral("1") : QStringLiteral("0")),
                         fallback);
}

// ReadBooleanText accepts these words in any case, so saved flags read back unchanged.
QString BooleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Last source/target folder: a folder on a CD-ROM drive that is gone falls back to the
// user's folder; a missing folder on another kind of drive is kept (the pane falls back
// when it cannot open it).
QString FixFolder(QSettings& store, const char* key) {
  // The slash is added before the existence check; a missing key reads as the home folder.
  const QString folder = EnsureTrailingSlash(ReadText(store, key, UserHomeFolder()));
  if (!DirectoryExists(folder) && IsCdRomPath(folder)) return UserHomeFolder();
  return folder;
}

QString FixDrive(QSettings& store, const char* key) {
  // A stored drive that does not exist gives the home folder, not this drive fallback.
  QString fallback = DriveOfPath(UserHomeFolder());
  if (fallback.isEmpty()) fallback = QStringLiteral("/");
  const QString drive = EnsureTrailingSlash(ReadText(store, key, fallback));
  return FileExists(drive) ? drive : UserHomeFolder();
}

// The keys that are read and written alike, each listed once: key, field, value when the
// key is missing.
template <typename Record>
struct TextKey {
  const char* key;
  // A pointer to member, so one table entry serves both loading (record.*field =) and saving.
  QString Record::*field;
  const char* fallback;
};
template <typename Record>
struct FlagKey {
  const char* key;
  bool Record::*field;
  bool fallback;
};
template <typename Record>
struct NumberKey {
  const char* key;
  int16_t Record::*field;
  const char* fallback;
};

// The fallbacks here match the struct's defaults, so a missing key leaves the default value.
const TextKey<SearchCriteria> kSearchTexts[] = {
    {"sLastSearchData", &SearchCriteria::lastSearchData, "c;"},
    {"LastSearchFileName", &SearchCriteria::fileName, ""},
    {"LastSearchFileSize", &SearchCriteria::fileSize, ""},
    {"SearchTitle", &SearchCriteria::title, ""},
    {"SearchArtist", &SearchCriteria::artist, ""},
    {"SearchAlbum", &SearchCriteria::album, ""},
    {"SearchYear", &SearchCriteria::year, ""},
    {"SearchComment", &SearchCriteria::comment, ""},
};
const FlagKey<SearchCriteria> kSearchFlags[] = {
    {"LastSearchMP3Ext", &SearchCriteria::mp3Ext, false},
    {"LastSearchWavExt", &SearchCriteria::wavExt, false},
    {"ChkSearchTitle", &SearchCriteria::matchTitle, false},
    {"ChkSearchArtist", &SearchCriteria::matchArtist, false},
    {"ChkSearchAlbum", &SearchCriteria::matchAlbum, false},
    {"ChkSearchYear", &SearchCriteria::matchYear, false},
    {"ChkSearchComment", &SearchCriteria::matchComment, false},
    {"ChkSearchGenre", &SearchCriteria::matchGenre, false},
};
const NumberKey<SearchCriteria> kSearchNumbers[] = {
    {"SearchGenre", &SearchCriteria::genre, "-1"},
};
// Stored keys keep their historic spelling ("MP3Orginal", "MP3VBrQuality").
const NumberKey<Mp3QualitySettings> kQualityNumbers[] = {
    {"MP3MaxBitRate", &Mp3QualitySettings::maxBitRate, "8"},
    {"MP3MinBitRate", &Mp3QualitySettings::minBitRate, "8"},
    {"MP3Quality", &Mp3QualitySettings::quality, "0"},
    {"MP3StereoMode", &Mp3QualitySettings::stereoMode, "0"},
    {"MP3VBrQuality", &Mp3QualitySettings::vbrQuality, "0"},
};
const FlagKey<Mp3QualitySettings> kQualityFlags[] = {
    {"MP3CBR", &Mp3QualitySettings::cbr, true},
    {"MP3VBR", &Mp3QualitySettings::vbr, false},
    {"MP3VBRWriteHeader", &Mp3QualitySettings::vbrWriteHeader, false},
    {"MP3Copyright", &Mp3QualitySettings::copyright, true},
    {"MP3Orginal", &Mp3QualitySettings::original, false},
    {"MP3Private", &Mp3QualitySettings::privateFlag, false},
    {"MP3WriteCRC", &Mp3QualitySettings::writeCrc, false},
};

// N is deduced from the array reference, so adding a table entry needs no other change.
template <typename Record, std::size_t N>
void LoadKeys(QSettings& store, Record& record, const TextKey<Record> (&keys)[N]) {
  for (const auto& k : keys) record.*k.field = ReadText(store, k.key, QLatin1String(k.fallback));
}
template <typename Record, std::size_t N>
void LoadKeys(QSettings& store, Record& record, const FlagKey<Record> (&keys)[N]) {
  for (const auto& k : keys) record.*k.field = ReadBoolean(store, k.key, k.fallback);
}
template <typename Record, std::size_t N>
void LoadKeys(QSettings& store, Record& record, const NumberKey<Record> (&keys)[N]) {
  // Values are clamped to int16_t, the type of every NumberKey field.
  for (const auto& k : keys) record.*k.field = ReadNumber<int16_t>(store, k.key, k.fallback);
}
template <typename Record, std::size_t N>
void SaveKeys(QSettings& store, const Record& record, const TextKey<Record> (&keys)[N]) {
  for (const auto& k : keys) store.setValue(QLatin1String(k.key), record.*k.field);
}
template <typename Record, std::size_t N>
void SaveKeys(QSettings& store, const Record& record, const FlagKey<Record> (&keys)[N]) {
  for (const auto& k : keys) store.setValue(QLatin1String(k.key), BooleanText(record.*k.field));
}
template <typename Record, std::size_t N>
void SaveKeys(QSettings& store, const Record& record, const NumberKey<Record> (&keys)[N]) {
  for (const auto& k : keys) store.setValue(QLatin1String(k.key), QString::number(record.*k.field));
}

}  // namespace

// " 2.5x" matches "2.5" and rounds to 2, "3.5" rounds to 4, "-7e2" gives -700 and "1e30" clamps to
// maximum; the <= and >= checks return the bounds before any out-of-range double is converted.
int64_t ReadNumberText(const QString& text, int64_t minimum, int64_t maximum) {
  // The leading numeric part counts ("12abc" is 12, "abc" is 0); halves round to even.
  static const QRegularExpression leading(
      QStringLiteral("^\\s*([-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?)"));
  const QRegularExpressionMatch match = leading.match(text);
  if (!match.hasMatch()) return 0;
  const double value = std::nearbyint(match.captured(1).toDouble());
  if (value <= static_cast<double>(minimum)) return minimum;
  if (value >= static_cast<double>(maximum)) return maximum;
  return static_cast<int64_t>(value);
}

// "-1" reads as true and "0" or "0.0" as false; "yes" or an empty text returns the fallback.
bool ReadBooleanText(const QString& text, bool fallback) {
  const QString trimmed = text.trimmed();
  if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const double number = trimmed.toDouble(&ok);
  if (ok) return number != 0.0;
  return fallback;
}

// A function-local static: built with the struct's defaults on the first call, and its
// initialization is thread-safe.
AppSettings& Settings() {
  static AppSettings settings;
  return settings;
}

// The caller owns the returned store; both parameterless functions wrap it in unique_ptr.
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

void LoadSettings(QSettings& store, AppSettings& s) {
  // AutoSaveLog and the other keys read singly here are not written back by SaveSettings.
  s.autoSaveLog = ReadNumber<int16_t>(store, "AutoSaveLog", "1");
  LoadKeys(store, s.search, kSearchTexts);
  LoadKeys(store, s.search, kSearchFlags);
  LoadKeys(store, s.search, kSearchNumbers);
  s.askTrackInfo = ReadNumber<int16_t>(store, "AskTrackInfo", "0");
  s.numberBurnedCD = ReadNumber<int32_t>(store, "NumberBurnedCD", "0");
  s.catalogCheck = ReadNumber<int16_t>(store, "CatalogCheck", "0");
  s.soundcardSelectedIn = ReadNumber<int16_t>(store, "SoundcardSelectedIn", "-1");
  s.soundcardSelectedOut = ReadNumber<int16_t>(store, "SoundcardSelectedOut", "-1");
  s.lastSourceFolder = FixFolder(store, "sLastWavePath");
  s.lastTargetFolder = FixFolder(store, "sLastMP3Path");
  s.lastSourceDrive = FixDrive(store, "sLastSourceDrive");
  s.lastTargetDrive = FixDrive(store, "sLastDestinationDrive");
  // Only exactly 1 means true: "2" reads as false, and "-1" clamps to 0 and also reads as false.
  s.showStartAssistant = ReadNumber<uint8_t>(store, "ShowStartAssistant", "1") == 1;
  LoadKeys(store, s.quality, kQualityNumbers);
  LoadKeys(store, s.quality, kQualityFlags);
  // Any nonzero value is true, so the "-1" that SaveSettings writes reads back as true.
  s.autoplay = ReadNumber<int16_t>(store, "Autoplay", "0") != 0;
  // Clamped to the int16_t range even though the field is an int.
  s.mainWindowWidth = ReadNumber<int16_t>(store, "MainWindowWidth", "0");
  s.mainWindowHeight = ReadNumber<int16_t>(store, "MainWindowHeight", "0");
}

void SaveSettings(QSettings& store, const AppSettings& s) {
  auto put = [&store](const char* key, const QString& value) {
    store.setValue(QLatin1String(key), value);
  };
  auto number = [](int64_t value) { return QString::number(value); };
  // Written as the empty text whatever temporaryDirectory holds.
  put("TemporaryDirectory", QString());
  SaveKeys(store, s.search, kSearchTexts);
  SaveKeys(store, s.search, kSearchFlags);
  SaveKeys(store, s.search, kSearchNumbers);
  // Drive0, Drive1, Dir0 and Dir1 are written here but not read by LoadSettings.
  put("Drive0", number(s.drive0));
  put("Drive1", number(s.drive1));
  put("Dir0", s.dir0);
  put("Dir1", s.dir1);
  put("Autoplay", s.autoplay ? QStringLiteral("-1") : QStringLiteral("0"));
  put("ShowStartAssistant", s.showStartAssistant ? QStringLiteral("1") : QStringLiteral("0"));
  put("sLastMP3Path", EnsureTrailingSlash(s.lastTargetFolder));
  put("sLastWavePath", EnsureTrailingSlash(s.lastSourceFolder));
  put("sLastDestinationDrive", EnsureTrailingSlash(s.lastTargetDrive));
  put("sLastSourceDrive", EnsureTrailingSlash(s.lastSourceDrive));
  SaveKeys(store, s.quality, kQualityNumbers);
  SaveKeys(store, s.quality, kQualityFlags);
  put("MainWindowWidth", number(s.mainWindowWidth));
  put("MainWindowHeight", number(s.mainWindowHeight));
}

}  // namespace velmora

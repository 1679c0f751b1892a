/*
 * Builds the content of a file properties view for one file, chosen by its extension. MP3 files
 * get their ID3v1 tag fields plus stream details from functions bound in the sonabus library; WAV
 * files get a summary of their header; WMA files get their stored metadata. ReadFileProperties
 * picks the filler through PropertiesKindOf and returns a FileProperties whose info is text lines
 * joined by CR LF and whose flags say which controls may be used. Saving and deleting a tag work
 * only for MP3 paths. The text helpers at the end format sizes, times and WAVE format names for
 * those lines.
 */
#include "core/properties/file_properties.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

#include "core/browser/paths.h"
#include "core/shell/binder.h"
#include "core/shell/log.h"
#include "core/shell/texts.h"
#include "core/properties/wma_info.h"

#include <sonabus.h>

namespace velmora {

namespace {

// Each object binds a function by name from kSonabusLibrary. Where a result is used, value_or(0)
// turns a call that yields no value into 0.
BoundFunction<decltype(::GetWavHeader)> getWavHeader(kSonabusLibrary, "GetWavHeader");
BoundFunction<decltype(::MP3GetSampleFreq)> mp3GetSampleFreq(kSonabusLibrary, "MP3GetSampleFreq");
BoundFunction<decltype(::MP3GetInfo)> mp3GetInfo(kSonabusLibrary, "MP3GetInfo");
BoundFunction<decltype(::MP3GetNumFrames)> mp3GetNumFrames(kSonabusLibrary, "MP3GetNumFrames");

// Every log line in this file goes under this one section name.
const QString kLogSection = QStringLiteral("frmDateieigenschaften_FormLoad");
const QString kLineBreak = QStringLiteral("\r\n");

// Any nonzero flag picks the first of the two texts.
QString YesNo(int32_t flag) { return LoadText(flag ? 4011 : 4012); }

void FillMp3(const QString& path, const TagErrorReporter& report,
             const PlayLengthSource& playLength, FileProperties& p) {
  WriteLog(kLogSection, QStringLiteral("FillMP3Info:") + path);
  const Id3v1Tag tag = ReadTag(path, report);
  p.title = TagText(tag.title);
  p.artist = TagText(tag.artist);
  p.album = TagText(tag.album);
  p.year = TagText(tag.year);
  p.comment = TagText(tag.comment);
  // Read as unsigned char so a byte of 255 stays 255 rather than -1. The genre is set only with a
  // tag identifier and a named genre; otherwise it stays -1 and the list keeps its selection.
  const int genre = static_cast<unsigned char>(tag.genre);
  if (HasTagIdentifier(tag) && genre < kNamedGenres) p.genre = genre;

  const QByteArray name = QFile::encodeName(path);
  const int32_t rate = mp3GetSampleFreq.Call(name.constData()).value_or(0);
  const int64_t length = QFileInfo(path).size();
  // Zero-initialized, so fields that MP3GetInfo does not fill read as 0.
  Mp3FrameInfo frame{};
  mp3GetInfo.Call(name.constData(), &frame);
  const int32_t frames = mp3GetNumFrames.Call(name.constData()).value_or(0);
  const int64_t ms = playLength ? playLength(path) : -1;
  // A missing source or a result of 0 or less shows 0 seconds; milliseconds are truncated, so 1999
  // ms shows 1 second.
  const int64_t seconds = ms > 0 ? ms / 1000 : 0;

  static const char* const kVersions[] = {"2.5", "1.0", "2.0"};
  // A version index outside 0–2 leaves the version empty, giving "MPEG  Layer 3"; index 1 gives
  // "MPEG 1.0 Layer 3".
  const QString version = frame.mpegVersion >= 0 && frame.mpegVersion <= 2
                              ? QString::fromLatin1(kVersions[frame.mpegVersion]) : QString();
  static const char* const kModes[] = {"Stereo", "Joint Stereo", "Dual-Channel", "Single-Channel"};
  const QString mode = frame.channelMode >= 0 && frame.channelMode <= 3
                           ? QString::fromLatin1(kModes[frame.channelMode]) : QString();
  QString emphasis;
  // An emphasis value outside 0–3 leaves the emphasis text empty.
  switch (frame.emphasis) {
    case 0: emphasis = LoadText(4018); break;
    case 1: emphasis = LoadText(4019); break;
    case 2: emphasis = LoadText(4020); break;
    case 3: emphasis = QStringLiteral("CCIT J.17"); break;
    default: break;
  }
  const QStringList lines = {
      LoadText(4021),
      LoadText(4001) + MegabytesText(length) + LoadText(4002),
      LoadText(4003) + PlayingTimeText(seconds),
      QStringLiteral("MPEG ") + version + QStringLiteral(" Layer 3"),
      QString::number(frame.bitrateKbps) + LoadText(4005) + QStringLiteral(", ") +
          QString::number(frames) + LoadText(4026),
      QString::number(rate) + LoadText(4006) + mode,
      QStringLiteral("CRC: ") + YesNo(frame.crcProtected),
      LoadText(4022) + YesNo(frame.copyright),
      LoadText(4023) + YesNo(frame.original),
      LoadText(4024) + emphasis,
  };
  p.info = lines.join(kLineBreak);
  // An MP3 enables all four groups of controls and keeps the texts writable.
  p.textsEnabled = p.genreEnabled = p.saveEnabled = p.deleteEnabled = true;
}

// No control flag is set, so a WAV file's properties cannot be edited, saved or deleted.
void FillWav(const QString& path, FileProperties& p) {
  WriteLog(kLogSection, QStringLiteral("FillWavInfo:") + path);
  WAVEFORMATEX format{};
  getWavHeader.Call(QFile::encodeName(path).constData(), &format);
  const int64_t length = QFileInfo(path).size();
  // An unreadable file gives an all-zero record: no time can be computed, show 0.
  const int64_t seconds = format.nAvgBytesPerSec
                              ? int64_t(std::nearbyint(double(length) / format.nAvgBytesPerSec))
                              : 0;
  const QStringList lines = {
      LoadText(4014),
      LoadText(4015) + MegabytesText(length) + LoadText(4016),
      LoadText(4003) + PlayingTimeText(seconds),
      LoadText(4017) + WaveFormatName(format.wFormatTag),
      QString::number(format.nSamplesPerSec) + LoadText(4006),
      QString::number(format.wBitsPerSample) + LoadText(4007),
      LoadText(format.nChannels == 1 ? 4008 : 4009),
  };
  p.info = lines.join(kLineBreak);
}

// A protected file keeps its texts visible but read-only and cannot be saved. Genre and delete are
// always off for WMA.
void FillWma(const QString& path, FileProperties& p) {
  WriteLog(kLogSection, QStringLiteral("FillWmaInfo:") + path);
  WmaInfo wma;
  ReadWmaInfo(path, &wma);
  p.title = wma.title;
  p.artist = wma.artist;
  p.album = wma.album;
  p.year = wma.year;
  p.comment = wma.comment;
  p.url = wma.url;
  const int64_t length = QFileInfo(path).size();
  const QStringList lines = {
      LoadText(4025),
      LoadText(4001) + MegabytesText(length) + LoadText(4002),
      LoadText(4003) + PlayingTimeText(wma.durationMs / 1000),
      LoadText(4004) + RoundedText(wma.bitsPerSecond / 1024.0, 2) + LoadText(4005),
      QString::number(wma.sampleRate) + LoadText(4006) + QString::number(wma.bitsPerSample) +
          LoadText(4007) + LoadText(wma.channels == 1 ? 4008 : 4009),
      LoadText(4010) + YesNo(wma.isProtected),
  };
  p.info = lines.join(kLineBreak);
  p.textsEnabled = true;
  p.textsReadOnly = wma.isProtected != 0;
  p.genreEnabled = false;
  p.deleteEnabled = false;
  p.saveEnabled = wma.isProtected == 0;
}

}  // namespace

PropertiesKind PropertiesKindOf(const QString& path) {
  // Upper-cased first, so "Mp3", "mp3" and "MP3" all match.
  const QString extension = ExtensionOf(path).toUpper();
  if (extension == QStringLiteral("MP3")) return PropertiesKind::Mp3;
  if (extension == QStringLiteral("WAV")) return PropertiesKind::Wav;
  if (extension == QStringLiteral("WMA")) return PropertiesKind::Wma;
  return PropertiesKind::Other;
}

FileProperties ReadFileProperties(const QString& path, const TagErrorReporter& report,
                                  const PlayLengthSource& playLength) {
  FileProperties p;
  WriteLog(kLogSection, QStringLiteral("Check Exentension"));
  p.kind = PropertiesKindOf(path);
  switch (p.kind) {
    case PropertiesKind::Mp3: FillMp3(path, report, playLength, p); break;
    case PropertiesKind::Wav: FillWav(path, p); break;
    case PropertiesKind::Wma: FillWma(path, p); break;
    // An unknown extension returns the defaults: every control off and the info text empty.
    case PropertiesKind::Other: break;
  }
  return p;
}

QStringList PropertiesGenreList() {
  QStringList list;
  const QString unknown = LoadText(4748);
  // Tries all 256 byte values and drops each one whose name equals the unknown-genre text.
  for (int genre = 0; genre < 256; ++genre) {
    const QString name = GenreName(genre);
    if (name != unknown) list << name;
  }
  return list;
}

bool SavePropertiesTag(const QString& path, const QString& title, const QString& artist,
                       const QString& album, const QString& year, const QString& comment,
                       int genreIndex, const TagErrorReporter& report) {
  if (PropertiesKindOf(path) != PropertiesKind::Mp3) return false;
  // Starts from EmptyTag, so the stored tag holds only what is set below on top of that tag's
  // defaults.
  Id3v1Tag tag = EmptyTag();
  SetTagText(tag.title, title);
  SetTagText(tag.artist, artist);
  SetTagText(tag.album, album);
  SetTagText(tag.year, year);
  SetTagText(tag.comment, comment);
  // An index outside 0–255, such as -1 for no selection, is stored as genre 0.
  tag.genre = static_cast<decltype(tag.genre)>(genreIndex >= 0 && genreIndex < 256 ? genreIndex : 0);
  WriteTag(path, tag, report);
  return true;
}

bool DeletePropertiesTag(const QString& path, const TagErrorReporter& report) {
  if (PropertiesKindOf(path) != PropertiesKind::Mp3) return false;
  // Returns true once DeleteTag has been called; failures go to report, not to the result.
  DeleteTag(path, report);
  return true;
}

// Scales, rounds half to even and scales back: 0.125 with two decimals becomes 12.5, which rounds
// to 12 and gives "0.12". Trailing zeros and a bare point are cut only when a point is present, so
// "128.00" becomes "128", while "100" with no decimals stays "100".
QString RoundedText(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::nearbyint(value * scale) / scale;  // half to even
  QString text = QString::number(rounded, 'f', decimals);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  return text;
}

// 1,048,576 bytes per megabyte: 5,242,880 bytes gives "5".
QString MegabytesText(int64_t bytes) { return RoundedText(double(bytes) / 1048576.0, 2); }

QString PlayingTimeText(int64_t seconds) {
  // The seconds go through milliseconds so that SplitMilliseconds can split them into hours,
  // minutes and seconds for FormatTime.
  const TimeParts parts = SplitMilliseconds(seconds * 1000);
  return FormatTime(parts.hours, parts.minutes, parts.seconds);
}

QString WaveFormatName(int formatTag) {
  switch (formatTag) {
    case 1: return QStringLiteral("PCM");
    case 2: return QStringLiteral("ADPCM");
    case 3: return QStringLiteral("IEEE 754");
    case 5: return QStringLiteral("IBM CVSD");
    case 6: return QStringLiteral("Alaw");
    case 7: return QStringLiteral("µlaw");
    case 16: return QStringLiteral("OKI ADPCM");
    case 17: return QStringLiteral("IMA/DVI ADPCM");
    case 18: return QStringLiteral("Mediaspace ADPCM");
    case 19: return QStringLiteral("Sierra ADPCM");
    case 20: return QStringLiteral("G723 ADPCM");
    case 23: return QStringLiteral("Dialogic OKI ADPCM");
    case 24: return QStringLiteral("MediaVision ADPCM");
    case 25: return QStringLiteral("Yamaha ADPCM");
    case 34: return QStringLiteral("DSPGroup TrueSpeech");
    case 48: return QStringLiteral("Dolby AC2");
    case 49: return QStringLiteral("GSM 610");
    case 59: return QStringLiteral("Rockwell ADPCM");
    case 60: return QStringLiteral("Rockwell DigiTalk");
    case 64: return QStringLiteral("G721 ADPCM");
    case 65: return QStringLiteral("G728 CELP");
    case 80: return QStringLiteral("MPEG");
    case 85: return QStringLiteral("MPEG Layer 3");
    case 100: return QStringLiteral("G726 ADPCM");
    case 101: return QStringLiteral("G722 ADPCM");
    case 512: return QStringLiteral("Creative ADPCM");
    case 514: return QStringLiteral("Creative FastSpeech 8");
    case 515: return QStringLiteral("Creative FastSpeech 10");
    // A code not listed here gets the loaded text.
    default: return LoadText(4013);
  }
}

bool IsOpenableUrl(const QString& text) {
  // The text is trimmed and parsed in strict mode, and the scheme is compared in lower case.
  // mailto needs a non-empty path; http, https and ftp need a host; any other scheme is refused.
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QStringLiteral("mailto")) return !url.path().isEmpty();
  return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") ||
          scheme == QStringLiteral("ftp")) && !url.host().isEmpty();
}

}  // namespace velmora

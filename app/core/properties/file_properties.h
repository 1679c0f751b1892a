// The file properties of one music file without a window: the tag fields and information
// text of an MP3, WAV or WMA file, which controls are usable, and saving or deleting the
// tag of an MP3 file.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "core/tags/id3v1.h"

namespace velmora {

enum class PropertiesKind { Other, Mp3, Wav, Wma };

// By the extension in any case ("Mp3" is MP3).
PropertiesKind PropertiesKindOf(const QString& path);

// The playing time of a file in milliseconds (negative when it cannot be told); the window
// program asks the media layer.
using PlayLengthSource = std::function<int64_t(const QString& path)>;

struct FileProperties {
  PropertiesKind kind = PropertiesKind::Other;
  QString title, artist, album, year, comment, url;
  int genre = -1;         // the genre to select; -1 leaves the list's selection as it is
  QString info;           // lines joined by CR LF
  bool textsEnabled = false;    // the five text boxes
  bool textsReadOnly = false;   // locked (a protected WMA file)
  bool genreEnabled = false;
  bool saveEnabled = false;
  bool deleteEnabled = false;
};

// Reads what the dialog shows. Tag read failures go to `report`.
FileProperties ReadFileProperties(const QString& path, const TagErrorReporter& report,
                                  const PlayLengthSource& playLength);

// The entries of the genre list: every genre name except "Unknown", in number order (the
// list index is the genre number).
QStringList PropertiesGenreList();

// Saves the five fields and the genre (list index; no selection gives 0) as the file's
// tag. Only an MP3 file (any case) is written; false for any other.
bool SavePropertiesTag(const QString& path, const QString& title, const QString& artist,
                       const QString& album, const QString& year, const QString& comment,
                       int genreIndex, const TagErrorReporter& report);
// Deletes the tag of an MP3 file; the caller then reads the file again.
bool DeletePropertiesTag(const QString& path, const TagErrorReporter& report);

// Pieces of the information text, exposed for tests.
QString MegabytesText(int64_t bytes);        // 3 670 016 -> "3.5"
QString PlayingTimeText(int64_t seconds);    // 10 -> "00:00:10"
QString WaveFormatName(int formatTag);       // 1 -> "PCM", unknown -> "- Unknown -"
QString RoundedText(double value, int decimals);  // half to even, no trailing zeros

// Only web and mail addresses are handed to the desktop to open.
bool IsOpenableUrl(const QString& text);

}  // namespace velmora

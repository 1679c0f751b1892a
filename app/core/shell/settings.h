// The settings store: every user setting as a named text value in
// $XDG_CONFIG_HOME/VELMORA/VELMORA_ENCODER.conf (QSettings, INI). LoadSettings reads all of
// them into the one in-memory copy, SaveSettings writes all of them back.
#pragma once

#include <QString>

#include <cstdint>

class QSettings;

namespace velmora {

// The encoding quality settings (list indexes into the dialog's lists and the flags).
struct Mp3QualitySettings {
  int16_t stereoMode = 0;   // MP3StereoMode
  int16_t minBitRate = 8;   // MP3MinBitRate, index into the bit-rate table
  int16_t maxBitRate = 8;   // MP3MaxBitRate
  int16_t quality = 0;      // MP3Quality
  int16_t vbrQuality = 0;   // MP3VBrQuality
  bool cbr = true;          // MP3CBR
  bool vbr = false;         // MP3VBR
  bool vbrWriteHeader = false;  // MP3VBRWriteHeader
  bool copyright = true;    // MP3Copyright
  bool original = false;    // MP3Orginal
  bool privateFlag = false; // MP3Private
  bool writeCrc = false;    // MP3WriteCRC
};

// The criteria of the music search.
struct SearchCriteria {
  QString lastSearchData = QStringLiteral("c;");  // sLastSearchData
  bool mp3Ext = false;        // LastSearchMP3Ext
  bool wavExt = false;        // LastSearchWavExt
  QString fileName;           // LastSearchFileName
  QString fileSize;           // LastSearchFileSize
  // Whether the search compares the tag's title, artist, ... with the text below
  // (ChkSearchTitle, ChkSearchArtist, ..., ChkSearchGenre).
  bool matchTitle = false, matchArtist = false, matchAlbum = false, matchYear = false,
       matchComment = false, matchGenre = false;
  QString title, artist, album, year, comment;  // Search...
  int16_t genre = -1;         // SearchGenre
};

struct AppSettings {
  SearchCriteria search;
  Mp3QualitySettings quality;
  QString lastSourceFolder;       // sLastWavePath, always ends in "/"
  QString lastTargetFolder;       // sLastMP3Path
  QString lastSourceDrive;        // sLastSourceDrive
  QString lastTargetDrive;        // sLastDestinationDrive
  bool showStartAssistant = true; // ShowStartAssistant
  bool autoplay = false;          // Autoplay
  int mainWindowWidth = 0;        // MainWindowWidth (0: the smallest size)
  int mainWindowHeight = 0;       // MainWindowHeight
  // Kept so the stored layout stays unchanged; nothing acts on them.
  int16_t autoSaveLog = 1;
  int16_t askTrackInfo = 0;
  int32_t numberBurnedCD = 0;
  int16_t catalogCheck = 0;
  int16_t soundcardSelectedIn = -1;
  int16_t soundcardSelectedOut = -1;
  QString temporaryDirectory;     // written as the empty text
  int drive0 = 0, drive1 = 0;     // index of the panes' drive list entries
  QString dir0, dir1;             // the panes' current folders
};

// The one in-memory copy, holding defaults until LoadSettings has run.
AppSettings& Settings();

void LoadSettings();
void SaveSettings();
// The same on a given store (tests, tools).
void LoadSettings(QSettings& store, AppSettings& settings);
void SaveSettings(QSettings& store, const AppSettings& settings);
// The store the program uses: org "VELMORA", application "VELMORA_ENCODER", an INI file.
// The group is the store's root: keys sit directly in the file.
QSettings* OpenSettingsStore();

// Value decoding as the store defines it (exposed for tests).
int64_t ReadNumberText(const QString& text, int64_t minimum, int64_t maximum);
bool ReadBooleanText(const QString& text, bool fallback);

}  // namespace velmora

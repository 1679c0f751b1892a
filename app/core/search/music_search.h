// The music search without a window: the searchable drives, the criteria and their stored
// form, the input checks, and the depth-first walk that collects matching files.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/shell/settings.h"
#include "core/search/name_pattern.h"
#include "core/tags/id3v1.h"

namespace velmora {

// Message numbers of the search.
inline constexpr int kSearchNoDriveText = 26000;
inline constexpr int kSearchNoTypeText = 26001;
inline constexpr int kSearchSizeNotNumericText = 26002;
inline constexpr int kSearchNothingFoundText = 26004;
inline constexpr int kSearchFilesFoundText = 26005;
inline constexpr int kFavoritesFolderText = 7105;

// One drive of the list: root (mount point with "/"), a tab, the label. Removable drives
// are left out; the label is the volume label, or the mount folder's name without one.
QStringList SearchDriveEntries();

// The types the search offers, in list order.
QStringList SearchFileTypes();

// What the dialog's controls hold.
struct SearchForm {
  QStringList driveEntries;
  std::vector<bool> driveSelected;
  bool mp3 = false, wav = false;
  QString name, size;
  bool considerTags = false;
  // Which tag fields the search compares with the texts below.
  bool matchTitle = false, matchArtist = false, matchAlbum = false, matchYear = false,
       matchComment = false, matchGenre = false;
  QString title, artist, album, year, comment;
  int genre = -1;  // genre list index, -1 = no selection
};

// The form as it opens with the stored criteria: a drive is selected when its entry
// (drive and label) equals a stored one exactly.
SearchForm RestoreSearchForm(const SearchCriteria& stored, const QStringList& driveEntries);
// The form's criteria into the store: texts and genre only for checked criteria, the
// stored value kept otherwise.
void StoreSearchForm(const SearchForm& form, SearchCriteria& stored);

// The minimum size text: empty gives 0; otherwise the trimmed text must read back as the
// shortest decimal form of its value ("12", "1.5" pass; "012", "12a" do not). The bytes
// are value x 1024 rounded to a whole number.
bool ParseMinimumSize(const QString& text, int64_t* bytes);

// The tag criteria: alternatives, any one that holds lets a file through.
struct TagCriteria {
  bool enabled = false;  // "Consider MP3 tags"
  bool title = false, artist = false, album = false, year = false, comment = false,
       genre = false;
  QString titleText, artistText, albumText, yearText, commentText;
  int genreIndex = -1;
};
bool TagMatches(const Id3v1Tag& tag, bool hasTag, const TagCriteria& criteria);

struct SearchRequest {
  QStringList roots;          // folders to walk, in order (each ending in "/")
  QStringList extensions;     // ".MP3", ".WAV" (upper case)
  QString name;               // the user's name text; the pattern is "*" + name + "*"
  int64_t minimumBytes = 0;
  TagCriteria tags;
  TagErrorReporter tagErrors; // messages of failed tag reads
};

// Called once per folder before it is enumerated (the dialog shows it and lets its events
// run) and once per file found with the new count.
struct SearchProgress {
  std::function<void(const QString& folder)> folder;
  std::function<void(int count)> found;
};

// The walk: every root depth first, entries in the order the file system gives them, a
// folder walked at once where it appears. Stays on the root's file system, does not follow
// symbolic links. Stops as soon as `abort` is set; what was found until then stays.
class MusicSearch {
 public:
  MusicSearch(SearchRequest request, SearchProgress progress = {});
  void Run(const std::atomic<bool>& abort);
  const QStringList& Found() const { return found_; }

 private:
  void Walk(const QByteArray& folder, const std::atomic<bool>& abort, unsigned long device);
  bool ExtensionMatches(const char* name, size_t length) const;

  SearchRequest request_;
  SearchProgress progress_;
  QStringList found_;
  std::vector<QByteArray> extensionsUpper_;
  const NamePattern* pattern_ = nullptr;
  QString nameBuffer_;
};

// The whole command as the dialog runs it: checks the form, walks the selected drives
// (and "Favorites/" in the program folder when the last drive entry is selected), and
// says which message ends it.
struct SearchOutcome {
  int messageText = 0;      // 26000/26001/26002 (nothing walked), 26004 or 26005
  QString message;          // the text to show
  bool handOver = false;    // hand the list to the main window and close
  bool aborted = false;
  QStringList found;
};
SearchOutcome RunSearch(const SearchForm& form, const std::atomic<bool>& abort,
                        const SearchProgress& progress, const TagErrorReporter& tagErrors);

}  // namespace velmora

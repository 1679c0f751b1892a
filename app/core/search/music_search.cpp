/*
 * Runs the music search without a window. It lists the searchable drives, moves the dialog's form
 * to and from the stored criteria, checks the size text and walks folders for matching files.
 * RunSearch validates the form, turns it into a SearchRequest and runs one MusicSearch per
 * selected root, keeping the found count running across roots. MusicSearch::Run compiles the name
 * pattern, and Walk reaches it through pattern_ only while Run is active. Walk filters each
 * regular file by extension, then name, then size and, when enabled, its ID3v1 tag.
 */
#include "core/search/music_search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/browser/drives.h"
#include "core/shell/program_paths.h"
#include "core/shell/texts.h"
#include "core/search/name_pattern.h"

namespace velmora {

QStringList SearchDriveEntries() {
  QStringList entries;
  for (const DriveInfo& drive : CurrentDriveInventory().Drives()) {
    // Unknown, rootless and removable drives are never offered.
    if (drive.kind == DriveKind::Unknown || drive.kind == DriveKind::NoRoot ||
        drive.kind == DriveKind::Removable)
      continue;
    QString label = drive.label.trimmed();
    if (label.isEmpty()) {
      // Without a label, the mount folder's last name stands in: "/mnt/data/" loses its trailing
      // slashes and gives "data", while "/" stays "/".
      QString folder = drive.root;
      while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
      label = folder == QStringLiteral("/") ? folder : QFileInfo(folder).fileName();
    }
    // Each entry is "root<TAB>label", and restore compares the whole string, so a changed label
    // deselects the drive.
    entries << drive.root + u'\t' + label;
  }
  return entries;
}

QStringList SearchFileTypes() { return {QStringLiteral("mp3"), QStringLiteral("wav")}; }

SearchForm RestoreSearchForm(const SearchCriteria& stored, const QStringList& driveEntries) {
  SearchForm form;
  form.driveEntries = driveEntries;
  // A drive is selected only when both its root and its label equal a stored entry.
  const QStringList storedEntries = stored.lastSearchData.split(u';', Qt::SkipEmptyParts);
  for (const QString& entry : driveEntries) form.driveSelected.push_back(storedEntries.contains(entry));
  form.mp3 = stored.mp3Ext;
  form.wav = stored.wavExt;
  form.name = stored.fileName;
  form.size = stored.fileSize;
  form.matchTitle = stored.matchTitle;
  form.matchArtist = stored.matchArtist;
  form.matchAlbum = stored.matchAlbum;
  form.matchYear = stored.matchYear;
  form.matchComment = stored.matchComment;
  form.matchGenre = stored.matchGenre;
  // Texts of unchecked criteria stay empty and the genre stays -1.
  if (form.matchTitle) form.title = stored.title;
  if (form.matchArtist) form.artist = stored.artist;
  if (form.matchAlbum) form.album = stored.album;
  if (form.matchYear) form.year = stored.year;
  if (form.matchComment) form.comment = stored.comment;
  form.genre = form.matchGenre ? stored.genre : -1;
  return form;
}

void StoreSearchForm(const SearchForm& form, SearchCriteria& stored) {
  QString drives;
  // Only indexes present in both lists are read. Each selected entry ends with ';', giving for
  // example "/\tRoot;/home/\tHome;".
  for (size_t i = 0; i < form.driveSelected.size() && i < size_t(form.driveEntries.size()); ++i)
    if (form.driveSelected[i]) drives += form.driveEntries[qsizetype(i)] + u';';
  stored.lastSearchData = drives;
  stored.mp3Ext = form.mp3;
  stored.wavExt = form.wav;
  stored.fileName = form.name;
  stored.fileSize = form.size;
  stored.matchTitle = form.matchTitle;
  stored.matchArtist = form.matchArtist;
  stored.matchAlbum = form.matchAlbum;
  stored.matchYear = form.matchYear;
  stored.matchComment = form.matchComment;
  stored.matchGenre = form.matchGenre;
  // An unchecked criterion leaves the stored text and genre as they were.
  if (form.matchTitle) stored.title = form.title;
  if (form.matchArtist) stored.artist = form.artist;
  if (form.matchAlbum) stored.album = form.album;
  if (form.matchYear) stored.year = form.year;
  if (form.matchComment) stored.comment = form.comment;
  if (form.matchGenre) stored.genre = int16_t(form.genre);
}

bool ParseMinimumSize(const QString& text, int64_t* bytes) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    *bytes = 0;
    return true;
  }
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return false;
  // The text must read back as the 15-digit shortest form of its value. "012" reads back as "12"
  // and "1e3" as "1000", so both are refused.
  if (QString::number(value, 'g', 15) != trimmed) return false;
  // The value counts kilobytes, so "1.5" gives 1536 bytes. A negative value gives a negative
  // minimum that every file size passes.
  const double rounded = std::nearbyint(value * 1024.0);
  // This bound keeps the cast to int64_t in range.
  if (rounded > 9.0e18 || rounded < -9.0e18) return false;
  *bytes = static_cast<int64_t>(rounded);
  return true;
}

bool TagMatches(const Id3v1Tag& tag, bool hasTag, const TagCriteria& c) {
  // Without a tag, no criterion can hold. Fields compare as whole upper-cased texts, and one
  // checked field that is equal is enough. With no field checked, nothing passes.
  if (!hasTag) return false;
  auto same = [](const QString& tagText, const QString& wanted) {
    return tagText.toUpper() == wanted.toUpper();
  };
  if (c.title && same(TagText(tag.title), c.titleText)) return true;
  if (c.artist && same(TagText(tag.artist), c.artistText)) return true;
  if (c.album && same(TagText(tag.album), c.albumText)) return true;
  if (c.year && same(TagText(tag.year), c.yearText)) return true;
  if (c.comment && same(TagText(tag.comment), c.commentText)) return true;
  // The genre byte is read unsigned, so 255 stays 255 and fails the kNamedGenres bound instead of
  // turning negative.
  const int genre = static_cast<unsigned char>(tag.genre);
  if (c.genre && genre < kNamedGenres && genre == c.genreIndex) return true;
  return false;
}

namespace {

// Only a-z change, so the bytes of multi-byte UTF-8 sequences pass through untouched.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

MusicSearch::MusicSearch(SearchRequest request, SearchProgress progress)
    : request_(std::move(request)), progress_(std::move(progress)) {
  // Extensions are kept as upper-case UTF-8 bytes so that ExtensionMatches can compare raw
  // directory-entry bytes without decoding them.
  for (const QString& e : request_.extensions) extensionsUpper_.push_back(e.toUpper().toUtf8());
}

void MusicSearch::Run(const std::atomic<bool>& abort) {
  // Stars wrap the name so it matches anywhere in a file name. An empty name gives "**", which
  // compiles to one run that matches every name.
  const NamePattern pattern((QStringLiteral("*") + request_.name + QStringLiteral("*")).toUpper());
  pattern_ = &pattern;
  for (const QString& root : request_.roots) {
    if (abort.load()) break;
    QByteArray folder = QFile::encodeName(root);
    // Walk appends entry names directly to the folder, so each root needs a trailing slash.
    if (!folder.endsWith('/')) folder += '/';
    struct stat st;
    // stat follows a root that is a symbolic link, and that root's device number then bounds the
    // whole walk.
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    Walk(folder, abort, st.st_dev);
  }
  pattern_ = nullptr;
}

bool MusicSearch::ExtensionMatches(const char* name, size_t length) const {
  // The last dot starts the extension, dot included: "song.Mp3" gives ".Mp3" of length 4, which
  // equals ".MP3" byte by byte after upper-casing. A name without a dot never matches.
  const char* dot = static_cast<const char*>(memrchr(name, '.', length));
  if (!dot) return false;
  const size_t extLength = size_t(name + length - dot);
  for (const QByteArray& ext : extensionsUpper_) {
    if (size_t(ext.size()) != extLength) continue;
    bool same = true;
    for (size_t i = 0; i < extLength && same; ++i) same = AsciiUpper(dot[i]) == ext[qsizetype(i)];
    if (same) return true;
  }
  return false;
}

void MusicSearch::Walk(const QByteArray& folder, const std::atomic<bool>& abort,
                       unsigned long device) {
  // The folder is reported before the abort check, so the callback still sees a folder where the
  // walk stops.
  if (progress_.folder) progress_.folder(QFile::decodeName(folder));
  if (abort.load()) return;
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // fdopendir takes over fd on success, so only its failure needs the explicit close. Afterwards,
  // closedir through closer releases both.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
  while (!abort.load()) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    unsigned char type = entry->d_type;
    struct stat st;
    bool haveStat = false;
    // When the file system gives no type, fstatat without following links decides. Anything that
    // is neither a folder nor a regular file is treated as a link and skipped later.
    if (type == DT_UNKNOWN) {
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      haveStat = true;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    }
    if (type == DT_DIR) {
      // Without following links, a link to a folder is not entered, and a folder on another
      // device, such as a mount point, is skipped.
      if (!haveStat && ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISDIR(st.st_mode) || st.st_dev != device) continue;
      QByteArray sub = folder;
      sub += name;
      sub += '/';
      Walk(sub, abort, device);
      continue;
    }
    if (type != DT_REG) continue;
    const size_t length = std::strlen(name);
    // The extension test comes first because it needs no copy of the name.
    if (!ExtensionMatches(name, length)) continue;
    // Most names are ASCII: upper-cased straight into a reused buffer, no allocation.
    bool ascii = true;
    // A name is decoded and upper-cased in full only when it holds a byte at 0x80 or above.
    for (size_t i = 0; i < length && ascii; ++i) ascii = static_cast<unsigned char>(name[i]) < 0x80;
    if (ascii) {
      nameBuffer_.resize(qsizetype(length));
      QChar* out = nameBuffer_.data();
      for (size_t i = 0; i < length; ++i) out[i] = QChar(char16_t(AsciiUpper(name[i])));
    } else {
      nameBuffer_ = QString::fromUtf8(name, qsizetype(length)).toUpper();
    }
    if (!pattern_->Matches(nameBuffer_)) continue;
    // Files are stat-ed only after passing the extension and name tests.
    if (!haveStat && ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || int64_t(st.st_size) < request_.minimumBytes) continue;
    QByteArray full = folder;
    full += name;
    const QString path = QFile::decodeName(full);
    if (request_.tags.enabled) {
      const Id3v1Tag tag = ReadTag(path, request_.tagErrors);
      // The tag is read only when tag criteria are enabled. Read failures go to tagErrors.
      if (!TagMatches(tag, HasTagIdentifier(tag), request_.tags)) continue;
    }
    found_ << path;
    // The count passed here is this search's own, and RunSearch adds the totals of earlier roots.
    if (progress_.found) progress_.found(int(found_.size()));
  }
}

SearchOutcome RunSearch(const SearchForm& form, const std::atomic<bool>& abort,
                        const SearchProgress& progress, const TagErrorReporter& tagErrors) {
  SearchOutcome outcome;
  // Each early stop returns a copy of the outcome with only the message set, and nothing is
  // walked.
  auto stop = [&outcome](int text) {
    outcome.messageText = text;
    outcome.message = LoadText(text);
    return outcome;
  };
  bool anyDrive = false;
  // The checks run in a fixed order: drive, then type, then size. The first one that fails decides
  // the message.
  for (bool selected : form.driveSelected) anyDrive = anyDrive || selected;
  if (!anyDrive) return stop(kSearchNoDriveText);
  SearchRequest request;
  if (form.mp3) request.extensions << QStringLiteral(".MP3");
  if (form.wav) request.extensions << QStringLiteral(".WAV");
  if (request.extensions.isEmpty()) return stop(kSearchNoTypeText);
  if (!ParseMinimumSize(form.size, &request.minimumBytes)) return stop(kSearchSizeNotNumericText);

  request.name = form.name;
  request.tagErrors = tagErrors;
  TagCriteria& tags = request.tags;
  tags.enabled = form.considerTags;
  tags.title = form.matchTitle;
  tags.artist = form.matchArtist;
  tags.album = form.matchAlbum;
  tags.year = form.matchYear;
  tags.comment = form.matchComment;
  tags.genre = form.matchGenre;
  tags.titleText = form.title;
  tags.artistText = form.artist;
  tags.albumText = form.album;
  tags.yearText = form.year;
  tags.commentText = form.comment;
  tags.genreIndex = form.genre;

  QStringList found;
  // One walk per drive so the abort is checked between drives as well as inside them.
  SearchProgress counting = progress;
  int before = 0;
  // Adds the files of earlier roots: if the first drive found 3, the second file on the next drive
  // reports 5.
  counting.found = [&](int count) {
    if (progress.found) progress.found(before + count);
  };
  auto walk = [&](const QString& root) {
    SearchRequest one = request;
    one.roots = {root};
    MusicSearch search(std::move(one), counting);
    search.Run(abort);
    found << search.Found();
    // before is updated after each root, so counts continue from the running total.
    before = int(found.size());
  };
  const size_t driveCount = form.driveSelected.size();
  for (size_t i = 0; i < driveCount && i < size_t(form.driveEntries.size()); ++i) {
    if (abort.load()) break;
    if (form.driveSelected[i]) walk(RootOfDriveEntry(form.driveEntries[qsizetype(i)]));
  }
  // When the last selection flag is set, the Favorites folder under the program folder is also
  // walked, after all the drives.
  if (!abort.load() && driveCount > 0 && form.driveSelected.back())
    walk(ProgramFolder() + LoadText(kFavoritesFolderText));

  outcome.aborted = abort.load();
  outcome.found = found;
  // An abort hands over whatever was found, even nothing. Only a completed search with no results
  // shows the nothing-found message.
  if (outcome.aborted || !found.isEmpty()) {
    outcome.messageText = kSearchFilesFoundText;
    outcome.message = LoadText(kSearchFilesFoundText) + u' ' + QString::number(found.size());
    outcome.handOver = true;
  } else {
    outcome.messageText = kSearchNothingFoundText;
    outcome.message = LoadText(kSearchNothingFoundText);
  }
  return outcome;
}

}  // namespace velmora

#include "cli/tag_fields.h"

#include <QString>

#include "core/tags/id3v1.h"

namespace velmora::cli {

namespace {

QString FirstOf(const std::optional<std::string>& given, const std::string& found) {
  return QString::fromUtf8(given ? *given : found);
}

}  // namespace

std::optional<int> ResolveGenre(const std::string& text) {
  QString wanted = QString::fromUtf8(text).trimmed();
  if (wanted.startsWith(u'(') && wanted.endsWith(u')')) wanted = wanted.mid(1, wanted.size() - 2);
  bool isNumber = false;
  const int number = wanted.toInt(&isNumber);
  if (isNumber) return number >= 0 && number < kNamedGenres ? std::optional<int>(number) : std::nullopt;
  if (wanted.isEmpty()) return std::nullopt;
  for (int genre = 0; genre < kNamedGenres; ++genre) {
    const QString listed = QString::fromLatin1(GenreListEntries()[static_cast<std::size_t>(genre)]).trimmed();
    if (GenreName(genre).compare(wanted, Qt::CaseInsensitive) == 0 ||
        listed.compare(wanted, Qt::CaseInsensitive) == 0)
      return genre;
  }
  return std::nullopt;
}

TagEntries TagEntriesFor(const TagOptions& options, const InputTags& found,
                         const std::string& sourcePath) {
  TagEntries entries;
  entries.title = FirstOf(options.title, found.title);
  if (entries.title.isEmpty()) entries.title = DefaultTitleOf(QString::fromUtf8(sourcePath));
  entries.artist = FirstOf(options.artist, found.artist);
  entries.album = FirstOf(options.album, found.album);
  entries.year = FirstOf(options.year, found.year);
  entries.comment = FirstOf(options.comment, std::string());
  std::optional<int> genre;
  if (options.genre) genre = ResolveGenre(*options.genre);
  if (!genre && !found.genre.empty()) genre = ResolveGenre(found.genre);
  entries.genre = genre.value_or(kGenreOther);
  return entries;
}

Id3v2Content Id3v2ContentFor(const TagOptions& options, const InputTags& found, const TagEntries& entries) {
  const auto pick = [](const std::optional<std::string>& given, const std::string& from) {
    return given ? *given : from;
  };
  Id3v2Content content;
  content.title = entries.title.toStdString();
  content.artist = pick(options.artist, found.artist);
  content.album = pick(options.album, found.album);
  content.year = pick(options.year, found.year);
  content.comment = pick(options.comment, found.comment);
  content.track = pick(options.track, found.track);
  content.disc = pick(options.disc, found.disc);
  content.albumArtist = pick(options.albumArtist, found.albumArtist);
  content.composer = pick(options.composer, found.composer);
  const std::string genre = pick(options.genre, found.genre);
  const std::optional<int> number = ResolveGenre(genre);
  content.genre = number ? GenreName(*number).toStdString() : genre;
  return content;
}

}  // namespace velmora::cli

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

}  // namespace velmora::cli

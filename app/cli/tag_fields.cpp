/*
 * Decides the tag texts of one input and converts them for ID3v1. TagEntriesFor takes each field
 * from the options, else from the input's tags. The title falls back to the source's name, and a
 * genre that ResolveGenre cannot place falls back to kGenreOther. Id3v1EntriesOf then rewrites
 * every text through Latin1Transliteration. Id3v2ContentFor picks the same way but keeps full
 * texts, taking only the title from the entries.
 */
#include "cli/tag_fields.h"

#include <QList>
#include <QString>

#include "core/tags/id3v1.h"

namespace velmora::cli {

namespace {

// A given option wins even when it is empty; only an absent one falls back to the found text.
QString FirstOf(const std::optional<std::string>& given, const std::string& found) {
  return QString::fromUtf8(given ? *given : found);
}

// Letters and signs outside Latin-1 that decompose to nothing Latin-1 holds, but have a
// plain spelling readers expect.
struct Spelling {
  char32_t character;
  const char* text;
};
constexpr Spelling kSpellings[] = {
    {U'\u0110', "D"},  {U'\u0111', "d"},  {U'\u0126', "H"},  {U'\u0127', "h"},  {U'\u0131', "i"},
    {U'\u0141', "L"},  {U'\u0142', "l"},  {U'\u0152', "OE"}, {U'\u0153', "oe"}, {U'\u0166', "T"},
    {U'\u0167', "t"},  {U'\u0192', "f"},  {U'\u2010', "-"},  {U'\u2011', "-"},  {U'\u2012', "-"},
    {U'\u2013', "-"},  {U'\u2014', "-"},  {U'\u2015', "-"},  {U'\u2018', "'"},  {U'\u2019', "'"},
    {U'\u201A', "'"},  {U'\u201B', "'"},  {U'\u201C', "\""}, {U'\u201D', "\""}, {U'\u201E', "\""},
    {U'\u2022', "*"},  {U'\u2032', "'"},  {U'\u2033', "\""}, {U'\u20AC', "EUR"},
};

// One character outside Latin-1 in Latin-1 letters: its spelling above, else its
// compatibility decomposition without the accents; "?" when neither gives Latin-1.
QString SpellInLatin1(char32_t character) {
  for (const Spelling& spelling : kSpellings)
    if (spelling.character == character) return QString::fromLatin1(spelling.text);
  // NFKD splits a character into a base and combining marks and turns compatibility forms into
  // plain ones; the loop drops the marks, so an accented letter keeps its base letter.
  const QString decomposed = QString::fromUcs4(&character, 1).normalized(QString::NormalizationForm_KD);
  QString plain;
  for (const QChar c : decomposed) {
    if (c.isMark()) continue;
    // One piece beyond Latin-1 turns the whole character into a single "?", never a partial
    // spelling.
    if (c.unicode() > 0xFF) return QStringLiteral("?");
    plain += c;
  }
  return plain.isEmpty() ? QStringLiteral("?") : plain;
}

}  // namespace

std::optional<int> ResolveGenre(const std::string& text) {
  QString wanted = QString::fromUtf8(text).trimmed();
  if (wanted.startsWith(u'(') && wanted.endsWith(u')')) wanted = wanted.mid(1, wanted.size() - 2);
  bool isNumber = false;
  const int number = wanted.toInt(&isNumber);
  // A number is judged by range alone and never matched by name: "148" and "-1" give nullopt.
  if (isNumber) return number >= 0 && number < kNamedGenres ? std::optional<int>(number) : std::nullopt;
  if (wanted.isEmpty()) return std::nullopt;
  for (int genre = 0; genre < kNamedGenres; ++genre) {
    // Both the genre's name and its trimmed list entry count; the lowest matching number wins.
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
  // The comment comes only from the option here, not from the input's tags, whereas the ID3v2
  // content takes the found one.
  entries.comment = FirstOf(options.comment, std::string());
  std::optional<int> genre;
  if (options.genre) genre = ResolveGenre(*options.genre);
  // An option that does not resolve still lets the found genre be tried.
  if (!genre && !found.genre.empty()) genre = ResolveGenre(found.genre);
  entries.genre = genre.value_or(kGenreOther);
  return entries;
}

QString Latin1Transliteration(const QString& text) {
  QString result;
  for (const uint character : text.toUcs4()) {
    if (character <= 0xFF) {
      result += QChar(static_cast<char16_t>(character));
    } else {
      // toUcs4 joins surrogate pairs, so a character beyond 16 bits yields one "?" rather than
      // two.
      result += SpellInLatin1(static_cast<char32_t>(character));
    }
  }
  return result;
}

TagEntries Id3v1EntriesOf(const TagEntries& entries) {
  TagEntries latin1 = entries;
  for (QString* text : {&latin1.title, &latin1.artist, &latin1.album, &latin1.year, &latin1.comment})
    *text = Latin1Transliteration(*text);
  return latin1;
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
  // An unresolved genre text is kept as written; a resolved one, such as "(17)", is written as the
  // name of its number.
  content.genre = number ? GenreName(*number).toStdString() : genre;
  return content;
}

}  // namespace velmora::cli

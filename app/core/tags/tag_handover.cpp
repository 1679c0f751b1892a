/*
 * Builds the ID3v1 tag written for a source file from the user's tag entries. Each empty text
 * entry is replaced: the title by the source's file name without its extension, the other fields
 * by numbered texts from the text table. The genre is kept only when at least one text entry is
 * filled and the number lies within the named genres.
 */
#include "core/tags/tag_handover.h"

#include <cstring>

#include "core/shell/texts.h"

namespace velmora {

namespace {

constexpr int kTextUnknown = 25228;
constexpr int kTextUnknownYear = 25229;

QString OrDefault(const QString& text, const QString& fallback) {
  return text.isEmpty() ? fallback : text;
}

}  // namespace

bool TagEntries::AllTextsEmpty() const {
  return title.isEmpty() && artist.isEmpty() && album.isEmpty() && year.isEmpty() &&
         comment.isEmpty();
}

// Cutting at the last "/" first means a dot in a folder name is ignored: "/music/a.b.wav" gives
// "a.b", and "/music/track" gives "track".
QString DefaultTitleOf(const QString& sourcePath) {
  const QString name = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

Id3v1Tag TagForSource(const TagEntries& entries, const QString& sourcePath) {
  const QString unknown = LoadText(kTextUnknown);
  Id3v1Tag tag = EmptyTag();
  // Sets the identifier so that HasTagIdentifier accepts the result; SetTagText pads or cuts each
  // text to its field's width.
  std::memcpy(tag.tagId, "TAG", sizeof tag.tagId);
  SetTagText(tag.title, OrDefault(entries.title, DefaultTitleOf(sourcePath)));
  SetTagText(tag.artist, OrDefault(entries.artist, unknown));
  SetTagText(tag.album, OrDefault(entries.album, unknown));
  SetTagText(tag.year, OrDefault(entries.year, LoadText(kTextUnknownYear)));
  SetTagText(tag.comment, OrDefault(entries.comment, unknown));
  const bool listed = entries.genre >= 0 && entries.genre < kNamedGenres;
  // A genre of 200 becomes kGenreOther, and so does genre 5 when all five texts are empty.
  tag.genre = static_cast<uint8_t>(entries.AllTextsEmpty() || !listed ? kGenreOther
                                                                      : entries.genre);
  return tag;
}

}  // namespace velmora

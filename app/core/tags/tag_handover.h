// The tag editor's entries and how the conversion turns them into the tag of one file.
#pragma once

#include <QString>

#include "core/tags/id3v1.h"

namespace velmora {

// The five texts and the genre list index of the tag editor (-1: no list selection).
struct TagEntries {
  QString title;
  QString artist;
  QString album;
  QString year;
  QString comment;
  int genre = -1;

  bool AllTextsEmpty() const;
};

// The tag for the file converted from `sourcePath`: empty texts get their defaults (the
// file name without folder and extension as title, "Unknown" for artist, album and
// comment, "Unk." as year); with no text typed at all the genre is "Other" (12), and so
// is a genre typed into the list that matches no entry.
Id3v1Tag TagForSource(const TagEntries& entries, const QString& sourcePath);

// The title a source gets by default: its file name without folder, and without the part
// from its last dot on.
QString DefaultTitleOf(const QString& sourcePath);

}  // namespace velmora

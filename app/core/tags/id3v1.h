// The ID3v1 block at the end of an MP3 file: the record, reading, writing and deleting it,
// and the genre names.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <mp3codec.h>

namespace velmora {

// The record is the one the encoder library takes in its parameters: the 128 bytes
// exactly as they sit in the file. Text fields are ISO-8859-1, padded with blanks to
// their width; no field is NUL-terminated; all 30 comment bytes are comment (no track
// number is read or written).
using Id3v1Tag = ::Id3v1Tag;

// All text fields and the identifier blank, genre 0: what a file without a tag reads as.
Id3v1Tag EmptyTag();
// The first three bytes are "TAG" (case-sensitive).
bool HasTagIdentifier(const Id3v1Tag& tag);

inline constexpr qint64 kTagBytes = 128;
inline constexpr int kNamedGenres = 148;
inline constexpr int kGenreOther = 12;

// Left-aligns text in a field: shorter text is padded with blanks, longer text is cut.
// Characters outside ISO-8859-1 become "?".
void SetTagText(char* field, std::size_t width, const QString& text);
template <std::size_t N>
void SetTagText(char (&field)[N], const QString& text) {
  SetTagText(field, N, text);
}

// A field as shown: decoded from ISO-8859-1, blanks at both ends removed.
QString TagText(const char* field, std::size_t width);
template <std::size_t N>
QString TagText(const char (&field)[N]) {
  return TagText(field, N);
}

// "Error writing to file <name>!" and the in-use line: the message of a failed tag read
// or write.
QString TagFileErrorText(const QString& path);

// Receives the message of a failed file step (read or write of a tag). The window program
// passes MessageBoxTagErrorReporter() (gui/tags/tag_error_box.h).
using TagErrorReporter = std::function<void(const QString& message)>;

// The tag of the file, or EmptyTag() when it has none (128 bytes or shorter, or
// the last 128 bytes do not begin with "TAG"). Failures are reported and read as no tag.
Id3v1Tag ReadTag(const QString& path, const TagErrorReporter& report);

// Stores the tag (identifier set to "TAG") over an existing tag, or appends it.
void WriteTag(const QString& path, Id3v1Tag tag, const TagErrorReporter& report);

// Shortens a file that has a tag by the 128 bytes of the tag, through the wave engine
// library's ResizeFile (bound at the first call). A file that cannot be read is reported
// through `report`; a file that cannot be shortened keeps its tag.
void DeleteTag(const QString& path, const TagErrorReporter& report);

// The genre name of a number: the numbered texts 4600..4747, and "Unknown" (4748) for
// every number from 148 on.
QString GenreName(int genre);

// The fixed 148-entry genre list of the tag editor and the music search; the list index
// is the genre number. Differs from GenreName only in wording.
const std::array<const char*, kNamedGenres>& GenreListEntries();

}  // namespace velmora

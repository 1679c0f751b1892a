// The tag every MP3 of the program gets, decided in one place: the command line's fields
// first, then the input's own tags, then the tag hand-over's defaults (which the batch
// conversion applies when it builds the ID3v1 block).
#pragma once

#include <optional>
#include <string>

#include "cli/audio_decoder.h"
#include "cli/id3v2_writer.h"
#include "cli/options.h"
#include "core/tags/tag_handover.h"

namespace velmora::cli {

// A genre by number (0..147) or by name (the genre names and the tag editor's list, case
// and surrounding blanks ignored; "(17)" as some taggers write it); nullopt when none fits.
std::optional<int> ResolveGenre(const std::string& text);

// The tag editor's entries for one input: options, else the input's tags, else the
// source's name as title. Texts still empty get "Unknown" and "Unk." in the hand-over;
// a genre that is neither given nor found is "Other".
TagEntries TagEntriesFor(const TagOptions& options, const InputTags& found,
                         const std::string& sourcePath);

// The text in Latin-1 characters only, for the ID3v1 tag: characters outside Latin-1
// are spelt with Latin-1 letters where they have such a spelling ("Ł" "L", "ő" "o",
// "–" "-", "…" "...", "ﬁ" "fi"), else become "?" (as for Japanese or Greek letters).
QString Latin1Transliteration(const QString& text);

// The entries with every text transliterated to Latin-1: what the ID3v1 tag gets.
TagEntries Id3v1EntriesOf(const TagEntries& entries);

// The ID3v2 texts for one input: each field from the options, else from the input's
// tags, at full length; the title as in the ID3v1 entries (the source's name when none
// is given or found); a genre number becomes its name. No picture and no user texts.
Id3v2Content Id3v2ContentFor(const TagOptions& options, const InputTags& found, const TagEntries& entries);

}  // namespace velmora::cli

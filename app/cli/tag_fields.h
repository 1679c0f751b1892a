// The tag every MP3 of the program gets, decided in one place: the command line's fields
// first, then the input's own tags, then the tag hand-over's defaults (which the batch
// conversion applies when it builds the ID3v1 block).
#pragma once

#include <optional>
#include <string>

#include "cli/audio_decoder.h"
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

}  // namespace velmora::cli

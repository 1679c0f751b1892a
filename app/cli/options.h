// The command line of velmora-encode: what to convert, where to, how, and with which tag.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora::cli {

enum class IfExists { Skip, Rename, Overwrite };

// The quality dialog's choices: list indexes into the bit-rate table (0..13 = 32..320
// kbps) and the stereo list (0 stereo, 1 joint stereo, 2 joint stereo with mid/side on
// every frame, 3 mono). The qualities are the encoder's own 0..9 (0 the best), of which
// the dialog's lists offer 1, 3, 5, 7 and 9. The initial values are the dialog's first
// start.
struct QualityChoice {
  int stereoMode = 0;
  int minBitRate = 8;
  int maxBitRate = 8;
  int quality = 1;
  int vbrQuality = 1;
  bool cbr = true;
  bool vbrHeader = false;
  bool copyright = true;
  bool original = false;
  bool privateBit = false;
  bool crc = false;
};

// Tag fields given on the command line; an absent field is filled from the input's own
// tags (then, for ID3v1, by the tag hand-over's defaults).
struct TagOptions {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> year;
  std::optional<std::string> comment;
  std::optional<std::string> genre;  // a number or a name, checked by ResolveGenreOption
  std::optional<std::string> track;  // "3" or "3/12" (ID3v2 only)
  std::optional<std::string> disc;   // "1" or "1/2" (ID3v2 only)
  std::optional<std::string> albumArtist;
  std::optional<std::string> composer;
};

// Which tags each MP3 gets: ID3v2.4 in front and ID3v1 at the end (the default), only
// the ID3v1 tag, or only the ID3v2.4 tag.
enum class TagLayout { Id3v2AndId3v1, Id3v1Only, Id3v2Only };

// --shard K/N: the K-th (1..N) of N shares of the planned files.
struct Shard {
  int index = 1;
  int count = 1;
};

struct Options {
  std::vector<std::string> inputs;
  std::string outputFolder;
  bool recursive = false;
  int jobs = 0;  // 0: one per core
  IfExists ifExists = IfExists::Skip;
  bool dryRun = false;
  bool help = false;
  bool version = false;
  std::optional<Shard> shard;
  std::string manifestFile;  // --manifest: one JSON line per planned file
  QualityChoice quality;
  TagOptions tags;
  TagLayout tagLayout = TagLayout::Id3v2AndId3v1;
  std::string coverFile;  // --cover: a JPEG or PNG picture for every MP3
  bool noCover = false;   // --no-cover: no picture, not even the source's
  bool replayGain = false;  // --replaygain: track gain and peak as TXXX frames
  // --replaygain-album: also the album gain and peak, the files of each source folder
  // measured together as one album (implies replayGain).
  bool albumGain = false;
  // -b and -B as given (bit-rate list indexes), placed into `quality` once all options
  // are read, since -v/-V/--cbr may come after them.
  std::optional<int> bitRateIndex;
  std::optional<int> maxBitRateIndex;
  // Notes for the user about choices that are legal but may surprise (printed, not fatal).
  std::vector<std::string> notes;
};

struct ParseResult {
  std::optional<Options> options;  // empty on a usage error
  std::string error;               // what was wrong, for the usage message
};

// Parses the arguments after the program name.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The --help text.
std::string HelpText();

// The --version text: the program's name and the project's version.
std::string VersionText();

// The bit-rate list index of a kbps value, or -1 when the lists do not offer it.
int BitRateIndexOf(int kbps);

}  // namespace velmora::cli

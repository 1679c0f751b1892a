/*
 * Turns the argument list into an Options value through a table of option specs, each with its
 * names, whether it takes a value, and a handler that checks and stores the value.
 * ParseCommandLine walks the arguments once, splitting the --name=value and -Xvalue forms, then
 * looks each name up and applies it, so a later option overrides an earlier one. The first error
 * ends parsing with no options. After the loop come the checks that need all options at once, then
 * the bit rates are resolved, notes added and what the ID3v1-only layout cannot hold dropped, in
 * that order.
 */
#include "cli/options.h"

#include <array>
#include <charconv>
#include <functional>
#include <map>

namespace velmora::cli {

namespace {

// Bit rates in kbps. Options hold an index into this list, not the rate: 128 is index 8 and 320 is
// index 13.
constexpr std::array<int, 14> kBitRates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kBestQuality = 0;
constexpr int kFastestQuality = 9;
// Upper bound for N in --shard K/N.
constexpr int kMostShares = 100000;

// The whole text must be a decimal int. from_chars takes a leading minus but no plus sign or
// spaces, so "-3" parses while "+3", " 3" and "3x" do not. A value out of int range fails, and so
// does the empty text.
std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Space-separated, as "32 40 ... 320", for the error texts.
std::string BitRateList() {
  std::string list;
  for (const int kbps : kBitRates) {
    if (!list.empty()) list += ' ';
    list += std::to_string(kbps);
  }
  return list;
}

// One option: its names, whether it takes a value, and what it does with it. The handler
// answers an error text, empty when the value was accepted.
struct OptionSpec {
  std::vector<std::string> names;
  bool takesValue;
  std::function<std::string(Options&, const std::string&)> apply;
};

// Writes the index, not the kbps. A rate not in the list, such as 100, or a text that is no number
// leaves the field as it was and answers the error.
std::string SetBitRate(int& field, const std::string& option, const std::string& value) {
  const std::optional<int> kbps = ParseInt(value);
  const int index = kbps ? BitRateIndexOf(*kbps) : -1;
  if (index < 0) return option + " takes one of the bit rates " + BitRateList() + " (kbps)";
  field = index;
  return {};
}

// Any value outside 0..9 is refused; the field is set only when the value passes.
std::string SetQuality(int& field, const std::string& option, const std::string& value) {
  const std::optional<int> quality = ParseInt(value);
  if (!quality || *quality < kBestQuality || *quality > kFastestQuality)
    return option + " takes a quality from 0 to 9 (0 the best)";
  field = *quality;
  return {};
}

// "K/N" with 1 <= K <= N.
std::string SetShard(Options& options, const std::string& value) {
  // "2/3" passes. "2/", "/3" and "3" fail for want of a number, "0/3" and "4/3" fail the range,
  // and "1/2/3" fails because "2/3" is not a whole number.
  const std::size_t slash = value.find('/');
  const std::optional<int> index = slash == std::string::npos ? std::nullopt : ParseInt(value.substr(0, slash));
  const std::optional<int> count = slash == std::string::npos ? std::nullopt : ParseInt(value.substr(slash + 1));
  if (!index || !count || *index < 1 || *count < 1 || *index > *count || *count > kMostShares)
    return "--shard takes K/N, the K-th of N shares with 1 <= K <= N, such as 2/3";
  options.shard = Shard{*index, *count};
  return {};
}

// The two tag choices exclude each other; naming both is a mistake, not a choice.
std::string SetTagLayout(Options& options, TagLayout layout) {
  // Id3v2AndId3v1 is the default, so the first choice always passes and repeating the same one is
  // harmless; only the other choice after one is refused.
  if (options.tagLayout != TagLayout::Id3v2AndId3v1 && options.tagLayout != layout)
    return "--id3v1-only and --no-id3v1 cannot be combined";
  options.tagLayout = layout;
  return {};
}

// "3" or "3/12": digits, with an optional total after a slash.
bool IsNumberOfTotal(const std::string& text) {
  // With no slash, substr(0, npos) is the whole text. "3", "0" and "3/12" pass, while "", "/12",
  // "3/", "-1" and "3/x" fail: a failed parse becomes -1 through value_or, and a negative number
  // fails the same test.
  const std::size_t slash = text.find('/');
  const std::string number = text.substr(0, slash);
  const bool numberOk = ParseInt(number).value_or(-1) >= 0;
  if (slash == std::string::npos) return numberOk;
  return numberOk && ParseInt(text.substr(slash + 1)).value_or(-1) >= 0;
}

// Any text is stored, the empty one included, so --title= sets an empty field instead of leaving
// it unset.
std::string SetText(std::optional<std::string>& field, const std::string& value) {
  field = value;
  return {};
}

// Built once, on first use. FindSpec searches it in this order, and each name appears in only one
// spec.
const std::vector<OptionSpec>& Specs() {
  static const std::vector<OptionSpec> specs = {
      {{"-o", "--output"}, true,
       [](Options& o, const std::string& v) {
         // Only --output= or an empty next argument gives an empty value.
         if (v.empty()) return std::string("-o needs a folder");
         o.outputFolder = v;
         return std::string();
       }},
      {{"-r", "--recursive"}, false, [](Options& o, const std::string&) { o.recursive = true; return std::string(); }},
      {{"-j", "--jobs"}, true,
       [](Options& o, const std::string& v) {
         const std::optional<int> n = ParseInt(v);
         if (!n || *n < 1 || *n > 256) return std::string("-j takes a number of jobs from 1 to 256");
         o.jobs = *n;
         return std::string();
       }},
      {{"--if-exists"}, true,
       [](Options& o, const std::string& v) {
         // Names must match exactly, in lower case.
         static const std::map<std::string, IfExists> policies = {
             {"skip", IfExists::Skip}, {"rename", IfExists::Rename}, {"overwrite", IfExists::Overwrite}};
         const auto it = policies.find(v);
         if (it == policies.end()) return std::string("--if-exists takes skip, rename or overwrite");
         o.ifExists = it->second;
         return std::string();
       }},
      {{"-n", "--dry-run"}, false, [](Options& o, const std::string&) { o.dryRun = true; return std::string(); }},
      {{"-h", "--help"}, false, [](Options& o, const std::string&) { o.help = true; return std::string(); }},
      {{"--version"}, false, [](Options& o, const std::string&) { o.version = true; return std::string(); }},
      {{"--shard"}, true, [](Options& o, const std::string& v) { return SetShard(o, v); }},
      {{"--manifest"}, true, [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("--manifest needs a file");
         o.manifestFile = v;
         return std::string();
       }},
      {{"-b"}, true, [](Options& o, const std::string& v) {
         // The index starts at 0 and is stored even on error, but the error ends parsing and these
         // options are thrown away.
         int index = 0;
         std::string error = SetBitRate(index, "-b", v);
         o.bitRateIndex = index;
         return error;
       }},
      {{"-B"}, true, [](Options& o, const std::string& v) {
         // VBR is selected before the value is checked; a bad value fails the whole parse anyway.
         o.quality.cbr = false;
         int index = 0;
         std::string error = SetBitRate(index, "-B", v);
         o.maxBitRateIndex = index;
         return error;
       }},
      {{"-v", "--vbr"}, false, [](Options& o, const std::string&) { o.quality.cbr = false; return std::string(); }},
      {{"--cbr"}, false, [](Options& o, const std::string&) { o.quality.cbr = true; return std::string(); }},
      {{"-V"}, true, [](Options& o, const std::string& v) {
         // -V selects VBR and sets its quality; a later --cbr still turns VBR off.
         o.quality.cbr = false;
         return SetQuality(o.quality.vbrQuality, "-V", v);
       }},
      {{"-q"}, true, [](Options& o, const std::string& v) { return SetQuality(o.quality.quality, "-q", v); }},
      {{"-m"}, true, [](Options& o, const std::string& v) {
         // Mapped to the numbers 0 to 3 that stereoMode holds: s stereo, j joint stereo, f forced
         // mid/side, m mono.
         static const std::map<std::string, int> modes = {{"s", 0}, {"j", 1}, {"f", 2}, {"m", 3}};
         const auto it = modes.find(v);
         if (it == modes.end())
           return std::string("-m takes s (stereo), j (joint stereo), f (forced mid/side) or m (mono)");
         o.quality.stereoMode = it->second;
         return std::string();
       }},
      {{"-p", "--crc"}, false, [](Options& o, const std::string&) { o.quality.crc = true; return std::string(); }},
      {{"-c", "--copyright"}, false, [](Options& o, const std::string&) { o.quality.copyright = true; return std::string(); }},
      {{"--no-copyright"}, false, [](Options& o, const std::string&) { o.quality.copyright = false; return std::string(); }},
      {{"--original"}, false, [](Options& o, const std::string&) { o.quality.original = true; return std::string(); }},
      {{"--priv"}, false, [](Options& o, const std::string&) { o.quality.privateBit = true; return std::string(); }},
      {{"--vbr-header"}, false, [](Options& o, const std::string&) { o.quality.vbrHeader = true; return std::string(); }},
      {{"--title", "--tt"}, true, [](Options& o, const std::string& v) { return SetText(o.tags.title, v); }},
      {{"--artist", "--ta"}, true, [](Options& o, const std::string& v) { return SetText(o.tags.artist, v); }},
      {{"--album", "--tl"}, true, [](Options& o, const std::string& v) { return SetText(o.tags.album, v); }},
      {{"--year", "--ty"}, true, [](Options& o, const std::string& v) { return SetText(o.tags.year, v); }},
      {{"--comment", "--tc"}, true, [](Options& o, const std::string& v) { return SetText(o.tags.comment, v); }},
      {{"--genre", "--tg"}, true, [](Options& o, const std::string& v) { return SetText(o.tags.genre, v); }},
      {{"--track", "--tn"}, true, [](Options& o, const std::string& v) {
         // Checked before storing, so a bad track text never reaches the tags.
         if (!IsNumberOfTotal(v)) return std::string("--track takes a number, or a number/total such as 3/12");
         return SetText(o.tags.track, v);
       }},
      {{"--disc"}, true, [](Options& o, const std::string& v) {
         if (!IsNumberOfTotal(v)) return std::string("--disc takes a number, or a number/total such as 1/2");
         return SetText(o.tags.disc, v);
       }},
      {{"--album-artist"}, true, [](Options& o, const std::string& v) { return SetText(o.tags.albumArtist, v); }},
      {{"--composer"}, true, [](Options& o, const std::string& v) { return SetText(o.tags.composer, v); }},
      {{"--id3v1-only"}, false, [](Options& o, const std::string&) { return SetTagLayout(o, TagLayout::Id3v1Only); }},
      {{"--no-id3v1"}, false, [](Options& o, const std::string&) { return SetTagLayout(o, TagLayout::Id3v2Only); }},
      {{"--cover"}, true, [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("--cover needs a picture file");
         o.coverFile = v;
         return std::string();
       }},
      {{"--replaygain"}, false, [](Options& o, const std::string&) { o.replayGain = true; return std::string(); }},
      {{"--replaygain-album"}, false, [](Options& o, const std::string&) {
         // Album gain implies track gain, so a later --replaygain changes nothing.
         // DropWhatId3v1CannotHold relies on this to name only one of the two.
         o.replayGain = o.albumGain = true;
         return std::string();
       }},
      {{"--no-cover"}, false, [](Options& o, const std::string&) { o.noCover = true; return std::string(); }},
  };
  return specs;
}

// Linear search over every name. An unknown name gives nullptr, which ParseCommandLine reports
// with the whole argument.
const OptionSpec* FindSpec(const std::string& name) {
  for (const OptionSpec& spec : Specs())
    for (const std::string& n : spec.names)
      if (n == name) return &spec;
  return nullptr;
}

// The constant bit rate is the dialog's maximum list (its minimum list is not used then);
// with VBR, -b is the minimum and -B the maximum. What is not given keeps its default.
void ResolveBitRates(Options& options) {
  // With --cbr -b 192, maxBitRate becomes index 10 and minBitRate keeps its default. With -v -b 64
  // -B 256, minBitRate becomes 4 and maxBitRate 12. A -B followed by --cbr is ignored here.
  QualityChoice& q = options.quality;
  if (q.cbr) {
    if (options.bitRateIndex) q.maxBitRate = *options.bitRateIndex;
  } else {
    if (options.bitRateIndex) q.minBitRate = *options.bitRateIndex;
    if (options.maxBitRateIndex) q.maxBitRate = *options.maxBitRateIndex;
  }
}

void AddNotes(Options& options) {
  const QualityChoice& q = options.quality;
  // Reads the resolved bit rates, so it must run after ResolveBitRates; at most one of the two
  // notes applies. With -v -b 128 -B 128 the note names 128 kbps.
  if (!q.cbr && q.minBitRate == q.maxBitRate)
    options.notes.push_back(std::string("VBR with equal minimum and maximum bit rate (")
                                .append(std::to_string(kBitRates[static_cast<std::size_t>(q.minBitRate)]))
                                .append(" kbps) encodes at that constant bit rate; set -b and -B apart for VBR"));
  if (!q.cbr && q.minBitRate > q.maxBitRate)
    options.notes.push_back("the VBR minimum bit rate (-b) is above the maximum (-B)");
}

// The ID3v1 tag has no room for loudness values or a picture: with --id3v1-only those
// options are dropped, and the user is told.
void DropWhatId3v1CannotHold(Options& options) {
  if (options.tagLayout != TagLayout::Id3v1Only) return;
  std::vector<std::string> dropped;
  if (options.albumGain) dropped.push_back("--replaygain-album");
  // albumGain implies replayGain, so only one of these two names is listed.
  if (options.replayGain && !options.albumGain) dropped.push_back("--replaygain");
  if (!options.coverFile.empty()) dropped.push_back("--cover");
  if (dropped.empty()) return;
  std::string names;
  // Names are joined with " and ", as in "--replaygain-album and --cover ignored: ...".
  for (std::size_t i = 0; i < dropped.size(); ++i) names += (i > 0 ? " and " : "") + dropped[i];
  options.notes.push_back(names + " ignored: the ID3v1 tag (--id3v1-only) holds no loudness values and no picture");
  options.replayGain = options.albumGain = false;
  // noCover is left as it is; only the given cover file is cleared.
  options.coverFile.clear();
}

}  // namespace

// Linear search: 128 gives 8, and a rate not in the list gives -1.
int BitRateIndexOf(int kbps) {
  for (std::size_t i = 0; i < kBitRates.size(); ++i)
    if (kBitRates[i] == kbps) return static_cast<int>(i);
  return -1;
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An argument that does not start with '-', a lone "-", and every argument after "--" are
    // inputs.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.inputs.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument;
    std::optional<std::string> value;
    // A long option takes its value after '=', or from the next argument when it needs one.
    // "--output=" gives an empty value, which -o then refuses.
    if (argument.rfind("--", 0) == 0) {
      const std::size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
      }
    } else if (argument.size() > 2) {
      name = argument.substr(0, 2);  // -b128: the value follows the letter
      value = argument.substr(2);
    }
    const OptionSpec* spec = FindSpec(name);
    if (!spec) return {std::nullopt, "unknown option " + argument};
    // Short options are not bundled: -rv was split into -r with the value v and fails here.
    if (!spec->takesValue && value) return {std::nullopt, name + " takes no value"};
    if (spec->takesValue && !value) {
      // The next argument becomes the value even when it starts with '-', so "-o -r" names a
      // folder called -r.
      if (i + 1 >= arguments.size()) return {std::nullopt, name + " needs a value"};
      value = arguments[++i];
    }
    // Options without a value get an empty string, which their handlers ignore.
    const std::string error = spec->apply(options, value.value_or(std::string()));
    if (!error.empty()) return {std::nullopt, error};
  }
  // Help and version skip the checks below, so they work without an INPUT or -o.
  if (options.help || options.version) return {options, {}};
  if (options.inputs.empty()) return {std::nullopt, "no INPUT given"};
  if (options.outputFolder.empty()) return {std::nullopt, "no output folder given (-o OUTDIR)"};
  // Checked after the loop, so the order of --vbr-header against -v or --cbr does not matter; a -B
  // or -V followed by --cbr ends here as well.
  if (options.quality.vbrHeader && options.quality.cbr)
    return {std::nullopt, "--vbr-header needs VBR (-v, -V or -B); a constant bit rate has no VBR header"};
  // Order matters: the notes read the resolved bit rates, and dropping options comes last, so its
  // note comes after the bit-rate notes.
  ResolveBitRates(options);
  AddNotes(options);
  DropWhatId3v1CannotHold(options);
  return {options, {}};
}

// The raw string with the HELP delimiter lets the text hold quotes unescaped.
std::string HelpText() {
  return R"HELP(Usage: velmora-encode [options] INPUT... -o OUTDIR

Converts audio files into MP3 files in OUTDIR, on every processor core. An INPUT is a
file or a folder (its audio files). WAV files go to the encoder as they are; every
other format FFmpeg reads (FLAC, Ogg Vorbis, Opus, M4A/AAC, AIFF, MP3, ...) is decoded
to a temporary WAV file first. Each MP3 is written under a temporary name in its
folder and renamed into place only when complete.

Files and run:
  -o, --output DIR      the folder for the MP3 files (created when missing)
  -r, --recursive       walk folders and keep their tree under OUTDIR
  -j, --jobs N          files converted at once (default: one per core)
  --if-exists=POLICY    when the MP3 already exists: skip (default), rename (adds
                        " (2)", " (3)", ...) or overwrite; a source is never overwritten
  -n, --dry-run         list what would be written and which targets exist, and sum
                        it up; convert nothing
  --shard K/N           convert only the K-th of N shares of the files; the files of
                        one folder stay in one share, and every machine given the same
                        inputs makes the same shares (see the manual page)
  --manifest FILE       write one JSON line per planned file to FILE: source, target,
                        outcome, reason, seconds, gains
  -h, --help            this text
  --version             the program's version

Quality (the quality dialog's choices; defaults as its first start: CBR 128 kbps,
stereo, quality 1, copyright bit set):
  -b KBPS               constant bit rate; with VBR the minimum bit rate
                        (32 40 48 56 64 80 96 112 128 160 192 224 256 320)
  -B KBPS               VBR maximum bit rate (selects VBR)
  -v, --vbr             variable bit rate between -b and -B
  --cbr                 constant bit rate (the default)
  -V Q                  VBR quality 0 to 9, 0 the best (selects VBR; default 1)
  -q Q                  encoder quality 0 to 9, 0 the best (default 1); the desktop
                        program's quality lists offer 1, 3, 5, 7 and 9
  -m MODE               s stereo (default), j joint stereo, f joint stereo with
                        mid/side on every frame, m mono; mono sources are always mono
  -p, --crc             protect frames with a CRC
  -c, --copyright       set the copyright bit (the default)
  --no-copyright        clear the copyright bit
  --original            set the original bit
  --priv                set the private bit
  --vbr-header          write a VBR (Xing) header (with VBR only)
  Sources of 22050 Hz are encoded at 80 kbps at most, sources of 11025 Hz at 32 kbps.

Tags: an ID3v2.4 tag in front (UTF-8, full length) and an ID3v1 tag at the end
(Latin-1, cut to its field sizes, "?" for characters it cannot hold):
  --title TEXT   --artist TEXT   --album TEXT   --year TEXT   --comment TEXT
  --genre NUMBER|NAME   (0..147, or a name such as "Rock")
  --track N[/TOTAL]   --disc N[/TOTAL]   --album-artist TEXT   --composer TEXT
                        (these four go into the ID3v2 tag only)
  --id3v1-only          write only the ID3v1 tag (no ID3v2 tag, no picture)
  --no-id3v1            write only the ID3v2 tag
  --cover FILE          put this JPEG or PNG picture into every MP3 as front cover
  --no-cover            no picture (by default the source's embedded picture is kept)
  --replaygain          measure each file's loudness (EBU R128) and true peak while it
                        is encoded and write REPLAYGAIN_TRACK_GAIN (to -18 LUFS) and
                        REPLAYGAIN_TRACK_PEAK into the ID3v2 tag; the audio is unchanged
  --replaygain-album    as --replaygain, and the files of each input folder are one
                        album: REPLAYGAIN_ALBUM_GAIN and REPLAYGAIN_ALBUM_PEAK measured
                        over all of them converted in this run (their MP3 files are
                        moved into place when the folder's last file is done)
  --replaygain, --replaygain-album and --cover are ignored with --id3v1-only.
  A field left out is taken from the input's own tags (FLAC/Vorbis comments, MP4
  atoms, ID3 tags, RIFF INFO), else in ID3v1: title = the file name without extension,
  artist, album and comment = "Unknown", year = "Unk.", genre = Other.

Output: on a terminal a progress bar for the whole run and a line per finished file;
otherwise a line per file. A summary follows: converted, skipped, failed with reasons.
Exit status: 0 every file converted or skipped, 1 some failed, 2 usage error (nothing
is written), 130 interrupted (Ctrl-C; no temporary and no partial MP3 is left behind).
)HELP";
}

std::string VersionText() { return std::string("velmora-encode ") + VELMORA_VERSION_TEXT + "\n"; }

}  // namespace velmora::cli

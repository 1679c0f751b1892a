// The pieces of velmora-encode that decide before anything is converted: the command
// line, the tag fields, the messages between the processes, the plan of targets and the
// progress line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cli/file_conversion.h"
#include "cli/loudness.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "cli/protocol.h"
#include "cli/reporter.h"
#include "cli/share.h"
#include "cli/tag_fields.h"
#include "testsupport/tempdir.h"

namespace velmora::cli {
namespace {

namespace fs = std::filesystem;

// The vector holds only the arguments, with no program name: the first one given becomes an input.
ParseResult Parse(std::vector<std::string> arguments) { return ParseCommandLine(arguments); }

// With just an input and an output folder, every quality field must match a default-constructed
// Mp3QualitySettings, and the run options keep their defaults.
TEST(CommandLine, DefaultsAreTheQualityDialogsFirstStart) {
  const ParseResult result = Parse({"in.wav", "-o", "out"});
  ASSERT_TRUE(result.options) << result.error;
  // QualitySettingsOf turns the parsed choice into the settings type, so the comparison is against
  // that type's own member defaults.
  const Mp3QualitySettings ours = QualitySettingsOf(result.options->quality);
  const Mp3QualitySettings dialog{};
  EXPECT_EQ(ours.stereoMode, dialog.stereoMode);
  EXPECT_EQ(ours.minBitRate, dialog.minBitRate);
  EXPECT_EQ(ours.maxBitRate, dialog.maxBitRate);
  EXPECT_EQ(ours.quality, dialog.quality);
  EXPECT_EQ(ours.vbrQuality, dialog.vbrQuality);
  EXPECT_EQ(ours.cbr, dialog.cbr);
  EXPECT_EQ(ours.vbr, dialog.vbr);
  EXPECT_EQ(ours.vbrWriteHeader, dialog.vbrWriteHeader);
  EXPECT_EQ(ours.copyright, dialog.copyright);
  EXPECT_EQ(ours.original, dialog.original);
  EXPECT_EQ(ours.privateFlag, dialog.privateFlag);
  EXPECT_EQ(ours.writeCrc, dialog.writeCrc);
  EXPECT_EQ(result.options->ifExists, IfExists::Skip);
  EXPECT_EQ(result.options->jobs, 0);
  EXPECT_FALSE(result.options->recursive);
  EXPECT_FALSE(result.options->dryRun);
  EXPECT_EQ(result.options->inputs, std::vector<std::string>{"in.wav"});
  EXPECT_EQ(result.options->outputFolder, "out");
}

// One command line and the choice it must give: bit rates as indexes into the dialog's bit-rate
// list, qualities as the encoder's 0..9, stereo mode as a number.
struct QualityCase {
  std::vector<std::string> arguments;
  bool cbr;
  int minIndex;
  int maxIndex;
  int quality;
  int vbrQuality;
  int stereo;
};

// Traced from the rows: in CBR, -b sets only the upper index (-b 128 gives 8/8, -b 192 gives 8/10,
// -b 32 gives 8/0), with the lower staying at its default 8. In VBR, -b sets the lower index and
// -B the upper. -V, -v and -B switch to VBR, and the two orders of -V, -b and -B agree. -m maps s,
// j, f and m to 0, 1, 2 and 3, with 0 also the default. Unset qualities stay 1.
TEST(CommandLine, QualityOptionsMapOntoTheDialogsLists) {
  // Bit rates as list indexes; -q and -V as the encoder's qualities 0..9.
  const std::vector<QualityCase> cases = {
      {{"-b", "192"}, true, 8, 10, 1, 1, 0},
      {{"-b128"}, true, 8, 8, 1, 1, 0},
      {{"-b", "32", "--cbr"}, true, 8, 0, 1, 1, 0},
      {{"-b", "96", "-B", "192", "-V", "3"}, false, 6, 10, 1, 3, 0},
      {{"-V", "3", "-b", "96", "-B", "192"}, false, 6, 10, 1, 3, 0},
      {{"-B", "256"}, false, 8, 12, 1, 1, 0},
      {{"-v", "-b", "64"}, false, 4, 8, 1, 1, 0},
      {{"-q", "9", "-m", "m"}, true, 8, 8, 9, 1, 3},
      {{"-q", "5", "-m", "f"}, true, 8, 8, 5, 1, 2},
      {{"-m", "j", "-V", "9"}, false, 8, 8, 1, 9, 1},
      {{"-m", "s", "-b", "320"}, true, 8, 13, 1, 1, 0},
      {{"-q", "0", "-V0"}, false, 8, 8, 0, 0, 0},
      {{"-q8", "-V", "4"}, false, 8, 8, 8, 4, 0},
  };
  for (const QualityCase& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // An input and an output folder after each row's options make every row a complete command
    // line.
    arguments.insert(arguments.end(), {"x.wav", "-o", "out"});
    const ParseResult result = Parse(arguments);
    // ASSERT ends the whole test at the first row that fails to parse.
    ASSERT_TRUE(result.options) << testing::PrintToString(c.arguments) << ": " << result.error;
    const QualityChoice& q = result.options->quality;
    const std::string what = testing::PrintToString(c.arguments);
    EXPECT_EQ(q.cbr, c.cbr) << what;
    EXPECT_EQ(q.minBitRate, c.minIndex) << what;
    EXPECT_EQ(q.maxBitRate, c.maxIndex) << what;
    EXPECT_EQ(q.quality, c.quality) << what;
    EXPECT_EQ(q.vbrQuality, c.vbrQuality) << what;
    EXPECT_EQ(q.stereoMode, c.stereo) << what;
  }
}

// -p turns on the CRC flag. --if-exists is read both with "=" and as two words, an input may stand
// between options, and "--" ends the options, so "-odd.wav" after it is taken as an input.
TEST(CommandLine, FlagsRunOptionsAndTags) {
  const ParseResult result =
      Parse({"-p", "--original", "--priv", "-v", "--vbr-header", "--no-copyright", "-r", "-n", "-j", "3",
             "--if-exists=rename", "--title", "T", "--artist=A", "--album", "L", "--year", "1999",
             "--comment", "C", "--genre", "Rock", "a.flac", "--output", "out", "--", "-odd.wav"});
  ASSERT_TRUE(result.options) << result.error;
  const Options& o = *result.options;
  EXPECT_TRUE(o.quality.crc);
  EXPECT_TRUE(o.quality.original);
  EXPECT_TRUE(o.quality.privateBit);
  EXPECT_TRUE(o.quality.vbrHeader);
  EXPECT_FALSE(o.quality.copyright);
  EXPECT_TRUE(o.recursive);
  EXPECT_TRUE(o.dryRun);
  EXPECT_EQ(o.jobs, 3);
  EXPECT_EQ(o.ifExists, IfExists::Rename);
  EXPECT_EQ(o.tags.title, "T");
  EXPECT_EQ(o.tags.artist, "A");
  EXPECT_EQ(o.tags.album, "L");
  EXPECT_EQ(o.tags.year, "1999");
  EXPECT_EQ(o.tags.comment, "C");
  EXPECT_EQ(o.tags.genre, "Rock");
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.flac", "-odd.wav"}));
  EXPECT_EQ(o.outputFolder, "out");
  // The two-word form is checked with overwrite, the other policy not covered above.
  EXPECT_EQ(Parse({"--if-exists", "overwrite", "a", "-o", "b"}).options->ifExists, IfExists::Overwrite);
}

// Each line must fail, and its error must contain the given piece; a substring check, so messages
// may say more. Details follow from the rows. The id3v1 clash fails in either order. A --cbr after
// -V undoes its VBR, so --vbr-header fails. --shard needs two numbers with 1 <= K <= N. -j 0 is
// refused although 0 is the default of jobs.
TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-b", "100", "a", "-o", "o"}, "-b takes one of the bit rates"},
      {{"-B", "8", "a", "-o", "o"}, "-B takes one of the bit rates"},
      {{"-q", "10", "a", "-o", "o"}, "-q takes a quality from 0 to 9"},
      {{"-q", "x", "a", "-o", "o"}, "-q takes a quality from 0 to 9"},
      {{"-V", "-1", "a", "-o", "o"}, "-V takes a quality from 0 to 9"},
      {{"--id3v1-only", "--no-id3v1", "a", "-o", "o"}, "--id3v1-only and --no-id3v1 cannot be combined"},
      {{"--no-id3v1", "a", "--id3v1-only", "-o", "o"}, "--id3v1-only and --no-id3v1 cannot be combined"},
      {{"--vbr-header", "a", "-o", "o"}, "--vbr-header needs VBR"},
      {{"-V", "2", "--vbr-header", "--cbr", "a", "-o", "o"}, "--vbr-header needs VBR"},
      {{"--shard", "3/2", "a", "-o", "o"}, "--shard takes K/N"},
      {{"--shard", "0/2", "a", "-o", "o"}, "--shard takes K/N"},
      {{"--shard", "1/0", "a", "-o", "o"}, "--shard takes K/N"},
      {{"--shard", "1", "a", "-o", "o"}, "--shard takes K/N"},
      {{"--shard=1/2/3", "a", "-o", "o"}, "--shard takes K/N"},
      {{"--manifest=", "a", "-o", "o"}, "--manifest needs a file"},
      {{"-m", "d", "a", "-o", "o"}, "-m takes s"},
      {{"--if-exists=ask", "a", "-o", "o"}, "--if-exists takes skip, rename or overwrite"},
      {{"-j", "0", "a", "-o", "o"}, "-j takes a number"},
      {{"-j", "two", "a", "-o", "o"}, "-j takes a number"},
      {{"--bogus", "a", "-o", "o"}, "unknown option --bogus"},
      {{"-r=1", "a", "-o", "o"}, "-r takes no value"},
      {{"a", "-o"}, "-o needs a value"},
      {{"-o", "o"}, "no INPUT given"},
      {{"a"}, "no output folder given"},
  };
  // Structured bindings over the cases; an error text without the expected piece prints what it
  // got.
  for (const auto& [arguments, expected] : cases) {
    const ParseResult result = Parse(arguments);
    EXPECT_FALSE(result.options) << testing::PrintToString(arguments);
    EXPECT_NE(result.error.find(expected), std::string::npos)
        << testing::PrintToString(arguments) << " gave \"" << result.error << "\"";
  }
}

// --help parses with no input and no output. Every option name, and the "Exit status" heading,
// must appear somewhere in HelpText.
TEST(CommandLine, HelpNeedsNothingElseAndListsEveryOption) {
  const ParseResult result = Parse({"--help"});
  ASSERT_TRUE(result.options);
  EXPECT_TRUE(result.options->help);
  for (const char* option : {"-o", "-r", "-j", "--if-exists", "--dry-run", "-b", "-B", "-V", "-m", "-q",
                             "-p", "-c", "--original", "--priv", "--vbr-header", "--title", "--artist",
                             "--album", "--year", "--comment", "--genre", "--track", "--disc", "--album-artist",
                             "--composer", "--id3v1-only", "--no-id3v1", "--cover", "--no-cover", "--replaygain",
                             "--replaygain-album", "--shard", "--manifest", "--version", "Exit status"})
    EXPECT_NE(HelpText().find(option), std::string::npos) << option;
}

// --version's text must begin with the program name and a space; rfind from position 0 tests only
// the prefix.
TEST(CommandLine, VersionSharesAndManifest) {
  const ParseResult version = Parse({"--version"});
  ASSERT_TRUE(version.options) << version.error;
  EXPECT_TRUE(version.options->version);
  EXPECT_EQ(VersionText().rfind("velmora-encode ", 0), 0u) << VersionText();

  // --shard 2/3 yields index 2 of 3, the 1-based form that JobsOfShare takes.
  const ParseResult share = Parse({"--shard", "2/3", "--manifest=m.jsonl", "a", "-o", "o"});
  ASSERT_TRUE(share.options) << share.error;
  ASSERT_TRUE(share.options->shard);
  EXPECT_EQ(share.options->shard->index, 2);
  EXPECT_EQ(share.options->shard->count, 3);
  EXPECT_EQ(share.options->manifestFile, "m.jsonl");
  // Without --shard the optional stays empty, and 1/1 is a valid single share.
  EXPECT_FALSE(Parse({"a", "-o", "o"}).options->shard);
  EXPECT_TRUE(Parse({"--shard", "1/1", "a", "-o", "o"}).options);
}

// -V alone leaves both bounds at index 8, which gives one note; -b 96 with -V makes them differ
// and there is no note. A lower bound above the upper (-b 192 -B 96) also gives one note.
TEST(CommandLine, VbrWithEqualBitRatesIsNoted) {
  EXPECT_EQ(Parse({"-V", "3", "a", "-o", "o"}).options->notes.size(), 1u);
  EXPECT_TRUE(Parse({"-V", "3", "-b", "96", "a", "-o", "o"}).options->notes.empty());
  EXPECT_EQ(Parse({"-b", "192", "-B", "96", "a", "-o", "o"}).options->notes.size(), 1u);
}

TEST(CommandLine, LoudnessAndPictureOptionsAndWhatTheId3v1TagCannotHold) {
  struct Case {
    std::vector<std::string> arguments;
    bool replayGain;
    bool albumGain;
    std::string cover;
    std::string note;  // part of the one note expected, empty for none
  };
  // --replaygain-album alone also sets replayGain. --id3v1-only clears ReplayGain, album gain and
  // the cover, and names every dropped option in one note. --no-cover with --id3v1-only asks for
  // nothing that gets dropped, so there is no note.
  const std::vector<Case> cases = {
      {{"a", "-o", "o"}, false, false, "", ""},
      {{"--replaygain", "a", "-o", "o"}, true, false, "", ""},
      {{"--replaygain-album", "a", "-o", "o"}, true, true, "", ""},
      {{"--replaygain", "--replaygain-album", "--cover", "c.png", "a", "-o", "o"}, true, true, "c.png", ""},
      {{"--id3v1-only", "--replaygain", "a", "-o", "o"}, false, false, "", "--replaygain ignored"},
      {{"--replaygain-album", "--cover", "c.jpg", "--id3v1-only", "a", "-o", "o"}, false, false, "",
       "--replaygain-album and --cover ignored"},
      {{"--id3v1-only", "--no-cover", "a", "-o", "o"}, false, false, "", ""},
  };
  for (const Case& c : cases) {
    const ParseResult result = Parse(c.arguments);
    ASSERT_TRUE(result.options) << testing::PrintToString(c.arguments) << ": " << result.error;
    const Options& o = *result.options;
    EXPECT_EQ(o.replayGain, c.replayGain) << testing::PrintToString(c.arguments);
    EXPECT_EQ(o.albumGain, c.albumGain) << testing::PrintToString(c.arguments);
    EXPECT_EQ(o.coverFile, c.cover) << testing::PrintToString(c.arguments);
    if (c.note.empty()) {
      EXPECT_TRUE(o.notes.empty()) << testing::PrintToString(c.arguments);
    } else {
      ASSERT_EQ(o.notes.size(), 1u) << testing::PrintToString(c.arguments);
      // The note is matched by substring, so its wording around the option names may change.
      EXPECT_NE(o.notes[0].find(c.note), std::string::npos) << o.notes[0];
    }
  }
}

// Latin-1 text passes unchanged. Other characters go through the spelling table or decomposition,
// and those with neither become one "?" each, including a character beyond 16 bits.
TEST(TagFields, Id3v1TextsAreSpeltInLatin1) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Caf\xC3\xA9 \xC3\x85se", "Caf\xE9 \xC5se"},                    // Latin-1 letters stay
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "L\xF3" "dz"},                     // "Łódź"
      {"Dvo\xC5\x99\xC3\xA1k \xE2\x80\x93 Erd\xC5\x91s", "Dvor\xE1k - Erdos"},  // "Dvořák – Erdős"
      {"\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x98x\xE2\x80\x99", "\"Hi\" 'x'"},  // curly quotes
      {"\xC5\x92uvre\xE2\x80\xA6", "OEuvre..."},                        // "Œuvre…"
      {"\xEF\xAC\x81" "ve \xE2\x84\xA2 \xEF\xBC\xB4", "five TM T"},          // ligature, sign, full width
      {"\xE5\xA4\x9C\xE3\x81\xAE\xE6\xB5\xB7", "???"},                 // Japanese: no spelling
      {"\xCE\xB1\xCE\xB2 \xF0\x9F\x8E\xB5", "?? ?"},                     // Greek, a sign beyond 16 bits
      {"", ""},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Latin1Transliteration(QString::fromUtf8(text)), QString::fromLatin1(expected)) << text;

  TagEntries entries;
  entries.title = QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA");
  entries.artist = QString::fromUtf8("\xE2\x80\x94");
  entries.genre = 17;
  // Id3v1EntriesOf rewrites the texts and leaves the genre number untouched.
  const TagEntries latin1 = Id3v1EntriesOf(entries);
  EXPECT_EQ(latin1.title, QString::fromLatin1("L\xF3" "dz"));
  EXPECT_EQ(latin1.artist, QStringLiteral("-"));
  EXPECT_EQ(latin1.genre, 17);
}

// Numbers are checked against 0..147. Names are matched without case and with blanks trimmed, and
// both spellings of 29 resolve. An empty text or an unknown name gives nullopt.
TEST(TagFields, GenresByNumberOrName) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"17", 17},        {"rock", 17},        {" Hip-Hop ", 7},     {"(32)", 32},
      {"Jazz+Funk", 29}, {"Jazz & Funk", 29}, {"0", 0},             {"147", 147},
      {"Synthpop", 147}, {"148", std::nullopt}, {"-1", std::nullopt}, {"Polka Punk", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ResolveGenre(text), expected) << '"' << text << '"';
}

// An option beats a found tag (artist), and found tags fill the rest (title, year). The found
// genre "Jazz" resolves to 8, and an absent album stays empty.
TEST(TagFields, OptionsThenTheInputsTagsThenDefaults) {
  TagOptions options;
  options.artist = "Given Artist";
  InputTags found;
  found.title = "Found Title";
  found.artist = "Found Artist";
  found.year = "2001";
  found.genre = "Jazz";
  TagEntries entries = TagEntriesFor(options, found, "/music/Live.Set.01.flac");
  EXPECT_EQ(entries.title.toStdString(), "Found Title");
  EXPECT_EQ(entries.artist.toStdString(), "Given Artist");
  EXPECT_TRUE(entries.album.isEmpty());  // "Unknown" comes from the hand-over
  EXPECT_EQ(entries.year.toStdString(), "2001");
  EXPECT_EQ(entries.genre, 8);

  // With nothing given or found, the title is the source's name without its last extension, the
  // inner dots kept. The genre is 12, the value kGenreOther takes here.
  entries = TagEntriesFor(TagOptions{}, InputTags{}, "/music/Live.Set.01.flac");
  EXPECT_EQ(entries.title.toStdString(), "Live.Set.01");
  EXPECT_EQ(entries.genre, 12);

  // The option genre wins over the found one; without it, the unknown found genre falls to 12.
  options.genre = "Rock";
  found.genre = "Unheard Of";
  EXPECT_EQ(TagEntriesFor(options, found, "a.wav").genre, 17);
  EXPECT_EQ(TagEntriesFor(TagOptions{}, found, "a.wav").genre, 12);
}

// Tabs, a backslash and a newline in a path must survive the round trip.
TEST(Protocol, AnyFileNameTravelsIntact) {
  const JobMessage job{7, "/in/tab\there\\back\nline.flac", "/out/x (2).mp3", IfExists::Rename,
                       "/out/.velmora-encode-abc", "/tmp/.velmora-encode-def"};
  const std::string line = EncodeJob(job);
  // The encoded job must hold no newline, so that one message stays one line.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const std::optional<JobMessage> back = DecodeJob(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, 7);
  EXPECT_EQ(back->source, job.source);
  EXPECT_EQ(back->target, job.target);
  EXPECT_EQ(back->policy, IfExists::Rename);
  EXPECT_EQ(back->stagingFolder, job.stagingFolder);
  EXPECT_EQ(back->scratchFolder, job.scratchFolder);

  // A finished report carries a tab in its target and a newline in its reason; both must come back
  // unchanged.
  ReportMessage finished;
  finished.kind = ReportKind::Finished;
  finished.id = 3;
  finished.outcome = FileOutcome::Failed;
  finished.target = "a\tb";
  finished.reason = "line one\nline two";
  const std::optional<ReportMessage> report = DecodeReport(EncodeReport(finished));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->kind, ReportKind::Finished);
  EXPECT_EQ(report->outcome, FileOutcome::Failed);
  EXPECT_EQ(report->target, finished.target);
  EXPECT_EQ(report->reason, finished.reason);

  ReportMessage progress;
  progress.id = 1;
  progress.fraction = 0.25;
  // Fractions and seconds must come back exactly, not merely close.
  EXPECT_DOUBLE_EQ(DecodeReport(EncodeReport(progress))->fraction, 0.25);
  ReportMessage started;
  started.kind = ReportKind::Started;
  started.seconds = 180.5;
  EXPECT_DOUBLE_EQ(DecodeReport(EncodeReport(started))->seconds, 180.5);

  // An album's file: its measure, then the MP3 waiting in the staging folder.
  ReportMessage measured;
  measured.kind = ReportKind::Measured;
  measured.id = 4;
  measured.peak = 1.123456;
  // The block list is compared exactly, so its encoding must keep every value, including one near
  // -70.
  measured.blockLoudness = {-23.125, -9.5, -69.999, 0.25};
  const std::optional<ReportMessage> measure = DecodeReport(EncodeReport(measured));
  ASSERT_TRUE(measure);
  EXPECT_EQ(measure->kind, ReportKind::Measured);
  EXPECT_EQ(measure->id, 4);
  EXPECT_DOUBLE_EQ(measure->peak, 1.123456);
  EXPECT_EQ(measure->blockLoudness, measured.blockLoudness);
  measured.blockLoudness.clear();
  // An empty list must come back empty.
  EXPECT_TRUE(DecodeReport(EncodeReport(measured))->blockLoudness.empty());
  finished.outcome = FileOutcome::Staged;
  EXPECT_EQ(DecodeReport(EncodeReport(finished))->outcome, FileOutcome::Staged);

  // Every malformed line must be refused by both decoders. The lines cover empty input, unknown
  // kinds, too few fields, values that do not parse, and broken or empty entries in a loudness
  // list.
  for (const char* bad : {"", "job\t1", "finished\tx\t0\ta\tb", "progress\t1\t0.5", "nonsense\t1\t2",
                          "finished\t1\t9\ta\tb", "job\tx\ta\tb\t0\ts\tt", "measured\t1\t5",
                          "measured\t1\t5\t-23000,x", "measured\t1\t5\t-23000,,1", "measured\t1\t0.5\t1"}) {
    EXPECT_FALSE(DecodeReport(bad)) << bad;
    EXPECT_FALSE(DecodeJob(bad)) << bad;
  }
}

// Noise whose level moves through quiet and loud stretches, so that both gates matter.
std::vector<int16_t> ChangingNoise(double seconds, int rate, int channels, unsigned seed, double level) {
  // A fixed seed gives the same samples on every run. The envelope is sin^4 over a floor of 0.02,
  // repeating every pi/0.9 (about 3.5 s), times level and 8000, clamped to 16 bits. The seed also
  // shifts the envelope's phase.
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<int16_t> pcm(frames * static_cast<std::size_t>(channels));
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const double t = static_cast<double>(frame) / rate;
    const double envelope = level * (0.02 + std::pow(std::sin(t * 0.9 + seed), 4.0));
    for (int channel = 0; channel < channels; ++channel)
      pcm[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] =
          static_cast<int16_t>(std::clamp(noise(random) * envelope * 8000.0, -32768.0, 32767.0));
  }
  return pcm;
}

// Hands the samples over in chunks of `chunk` frames, the last one shorter. For example, 9 s at
// 22050 Hz is 198450 frames: 595 chunks of 333 and one of 315.
void Feed(LoudnessMeter& meter, const std::vector<int16_t>& pcm, int channels, int rate, std::size_t chunk) {
  const std::size_t frames = pcm.size() / static_cast<std::size_t>(channels);
  for (std::size_t at = 0; at < frames; at += chunk)
    meter.Add(pcm.data() + at * static_cast<std::size_t>(channels), std::min(chunk, frames - at), channels, rate);
}

// A meter that keeps its blocks must measure the same as one that does not. Gating its kept blocks
// alone must reproduce its integrated loudness, so blocks sent in a Measured report are enough to
// measure again.
TEST(Loudness, KeptBlocksGateToTheLibrarysIntegratedLoudnessAtAnyRateAndChunking) {
  struct Case {
    int rate;
    int channels;
    std::size_t chunk;
  };
  // Rates from 8 kHz to 48 kHz, mono and stereo, and chunks from one frame to more than the whole
  // file: 100000 frames exceed the 99225 of 9 s at 11025 Hz.
  for (const Case& c : std::vector<Case>{{44100, 2, 1152}, {48000, 2, 4800}, {44100, 1, 1}, {22050, 2, 333},
                                         {11025, 2, 100000}, {8000, 1, 4096}}) {
    const std::vector<int16_t> pcm = ChangingNoise(9.0, c.rate, c.channels, 3, 1.0);
    // true keeps per-block loudness values; false keeps none, as BlockLoudness shows below.
    LoudnessMeter kept(true), plain(false);
    Feed(kept, pcm, c.channels, c.rate, c.chunk);
    Feed(plain, pcm, c.channels, c.rate, c.chunk);
    double keptLoudness = 0, plainLoudness = 0, keptPeak = 0, plainPeak = 0;
    ASSERT_TRUE(kept.Result(&keptLoudness, &keptPeak));
    ASSERT_TRUE(plain.Result(&plainLoudness, &plainPeak));
    // Keeping the blocks changes nothing of the file's own measure.
    EXPECT_DOUBLE_EQ(keptLoudness, plainLoudness) << c.rate;
    EXPECT_DOUBLE_EQ(keptPeak, plainPeak) << c.rate;
    // A block every 100 ms (rounded to whole frames) from 400 ms on; all lie above
    // -70 LUFS here. 9 s give 87 of them (86 at 11025 Hz, whose step is 1103 frames).
    const std::size_t step = (static_cast<std::size_t>(c.rate) + 5) / 10;
    EXPECT_EQ(kept.BlockLoudness().size(), static_cast<std::size_t>(9 * c.rate) / step - 3) << c.rate;
    EXPECT_TRUE(plain.BlockLoudness().empty());
    const std::optional<double> gated = GatedLoudness(kept.BlockLoudness());
    ASSERT_TRUE(gated) << c.rate;
    EXPECT_NEAR(*gated, keptLoudness, 1e-9) << c.rate << " Hz, chunks of " << c.chunk;
  }
}

// The album measure gates the two files' concatenated block lists once. It must match a meter fed
// both files in sequence, and must not equal the mean of the two files' loudness.
TEST(Loudness, TwoFilesGatedTogetherMeasureAsTheirJoin) {
  const int rate = 44100, channels = 2;
  // Different lengths and levels: the quieter file's stretches fall under the album's
  // relative gate, not under its own.
  const std::vector<int16_t> first = ChangingNoise(14.0, rate, channels, 5, 1.0);
  // A level of 0.15 scales amplitude by about -16.5 dB (20 log10 0.15), which the 10 LU check
  // below needs.
  const std::vector<int16_t> second = ChangingNoise(9.3, rate, channels, 11, 0.15);
  LoudnessMeter a(true), b(true), joined(false);
  Feed(a, first, channels, rate, 4096);
  Feed(b, second, channels, rate, 1000);
  Feed(joined, first, channels, rate, 4096);
  Feed(joined, second, channels, rate, 1000);
  std::vector<double> album = a.BlockLoudness();
  // Blocks are appended in play order, as the joined meter hears them.
  album.insert(album.end(), b.BlockLoudness().begin(), b.BlockLoudness().end());
  double joinedLoudness = 0, peak = 0, firstLoudness = 0, secondLoudness = 0;
  ASSERT_TRUE(joined.Result(&joinedLoudness, &peak));
  ASSERT_TRUE(a.Result(&firstLoudness, &peak));
  ASSERT_TRUE(b.Result(&secondLoudness, &peak));
  ASSERT_GT(firstLoudness - secondLoudness, 10.0) << "the fixture needs two clearly different levels";
  const std::optional<double> gated = GatedLoudness(album);
  ASSERT_TRUE(gated);
  // The join has three blocks across the seam more than the two files; 0.02 LU covers them.
  EXPECT_NEAR(*gated, joinedLoudness, 0.02);
  // Not the mean of the two gains: the album is gated as one.
  EXPECT_GT(std::fabs(*gated - (firstLoudness + secondLoudness) / 2), 1.0);
}

// Digital silence still gives a result: loudness is negative infinity and the peak 0, and no block
// is kept. GatedLoudness refuses an empty list and one whose blocks all lie under -70. A meter fed
// nothing has no result at all.
TEST(Loudness, SilenceHasNoLoudnessAndNoGatedBlocks) {
  LoudnessMeter meter(true);
  const std::vector<int16_t> silence(44100 * 2 * 3, 0);
  Feed(meter, silence, 2, 44100, 4410);
  double loudness = 0, peak = 1;
  ASSERT_TRUE(meter.Result(&loudness, &peak));
  EXPECT_TRUE(std::isinf(loudness) && loudness < 0);
  EXPECT_EQ(peak, 0.0);
  EXPECT_TRUE(meter.BlockLoudness().empty());
  EXPECT_FALSE(GatedLoudness({}));
  EXPECT_FALSE(GatedLoudness({-75.0, -80.0}));
  LoudnessMeter nothing;
  EXPECT_FALSE(nothing.Result(&loudness, &peak));
  // Both gain cases fit a gain of -18 minus the loudness, printed with two decimals: -18 - (-23) =
  // 5.00 and -18 - (-11.456) = -6.54. The peak is printed with six decimals.
  EXPECT_EQ(ReplayGainText(-23.0), "5.00 dB");
  EXPECT_EQ(ReplayGainText(-11.456), "-6.54 dB");
  EXPECT_EQ(ReplayPeakText(0.98855312), "0.988553");
}

// Creates the parent folders and writes `content`; its length is what the share test counts as a
// file's bytes.
void Touch(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

// Without recursion only the top folder's music files are taken. Dot-prefixed files, the
// temporary-prefix folder, non-music files and the output folder inside the input are left out.
TEST(Plan, WalkKeepsTheTreeAndSkipsWhatIsNotMusic) {
  testsupport::TempDir dir;
  const fs::path in = dir / "in";
  Touch(in / "b.wav");
  Touch(in / "a.FLAC");
  Touch(in / "cover.jpg");
  Touch(in / ".hidden.wav");
  Touch(in / "disc 1" / "01.ogg");
  Touch(in / ".velmora-encode-x" / "left.wav");
  Touch(in / "mp3" / "old.mp3");  // the output folder, inside the input
  Touch(dir / "notes.txt");

  const WalkResult flat = WalkInputs({in.string()}, false, in / "mp3");
  ASSERT_EQ(flat.files.size(), 2u);
  EXPECT_EQ(flat.files[0].source.filename(), "a.FLAC");
  EXPECT_EQ(flat.files[1].source.filename(), "b.wav");

  // With recursion a subfolder's files join, carrying their folder relative to the input. A file
  // named on the command line is taken whatever its extension, and a missing one is reported as a
  // problem instead of a file.
  const WalkResult tree = WalkInputs({in.string(), (dir / "notes.txt").string(), (dir / "none.wav").string()},
                                     true, in / "mp3");
  ASSERT_EQ(tree.files.size(), 4u);
  EXPECT_EQ(tree.files[0].source.filename(), "a.FLAC");
  EXPECT_EQ(tree.files[1].source.filename(), "b.wav");
  EXPECT_EQ(tree.files[2].source.filename(), "01.ogg");
  EXPECT_EQ(tree.files[2].relativeFolder, "disc 1");
  EXPECT_EQ(tree.files[3].source.filename(), "notes.txt");  // named on the command line
  ASSERT_EQ(tree.problems.size(), 1u);
  EXPECT_NE(tree.problems[0].input.find("none.wav"), std::string::npos);
}

// Converting a tree into itself: every subfolder is walked, and an MP3 that another
// input of the run becomes is skipped with its reason instead of taken as a source.
TEST(Plan, ATreeIntoItself) {
  testsupport::TempDir dir;
  const fs::path in = dir / "in";
  Touch(in / "a.wav");
  Touch(in / "a.mp3");
  Touch(in / "sub" / "b.flac");
  Touch(in / "sub" / "solo.mp3");
  // The output folder is the input itself, yet all four files, MP3s included, are walked.
  const WalkResult walk = WalkInputs({in.string()}, true, in);
  ASSERT_EQ(walk.files.size(), 4u);

  struct Case {
    IfExists policy;
    JobAction wav;  // what happens to a.wav, whose MP3 exists
  };
  // a.wav's target a.mp3 already exists: Skip skips it and Overwrite converts over it. a.mp3
  // itself is skipped in both cases as another input's target.
  for (const Case& c : {Case{IfExists::Skip, JobAction::Skip}, Case{IfExists::Overwrite, JobAction::Convert}}) {
    std::map<std::string, PlannedJob> jobs;
    // Keyed by the path relative to the input, so the checks do not depend on plan order.
    for (PlannedJob& job : PlanJobs(walk.files, in, c.policy)) jobs[fs::relative(job.source, in).string()] = job;
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs["a.mp3"].action, JobAction::Skip);
    EXPECT_NE(jobs["a.mp3"].reason.find("it is the MP3 of " + (in / "a.wav").string()), std::string::npos)
        << jobs["a.mp3"].reason;
    EXPECT_EQ(jobs["a.wav"].action, c.wav) << jobs["a.wav"].reason;
    EXPECT_EQ(jobs["a.wav"].target, in / "a.mp3");
    EXPECT_EQ(jobs["sub/b.flac"].action, JobAction::Convert);
    EXPECT_EQ(jobs["sub/b.flac"].target, in / "sub" / "b.mp3");
    // An MP3 no other input becomes is a source like any other: it would be its own target.
    EXPECT_NE(jobs["sub/solo.mp3"].action, JobAction::Convert);
  }
}

// The shares of one plan: each folder whole in one share, folders dealt largest first to
// the lightest share, the plan's order kept, and the same shares for the same collection
// wherever it lies.
TEST(Plan, SharesSplitByFolderLargestFirst) {
  testsupport::TempDir dir;
  const std::vector<std::pair<std::string, size_t>> files = {
      {"A/1.wav", 100}, {"A/2.wav", 200}, {"B/1.wav", 100}, {"C/1.flac", 250},
      {"D/1.wav", 50},  {"D/E/1.wav", 40}, {"loose.wav", 10}};
  // Folder bytes: A 300, C 250, B 100, D 50, D/E 40, (top) 10.
  const std::vector<std::vector<std::vector<std::string>>> expected = {
      {{"A/1.wav", "A/2.wav", "B/1.wav", "C/1.flac", "D/1.wav", "D/E/1.wav", "loose.wav"}},
      {{"A/1.wav", "A/2.wav", "D/1.wav", "D/E/1.wav"}, {"B/1.wav", "C/1.flac", "loose.wav"}},
      {{"A/1.wav", "A/2.wav"}, {"C/1.flac"}, {"B/1.wav", "D/1.wav", "D/E/1.wav", "loose.wav"}},
  };
  // The same collection under two differently named roots must give the same shares.
  for (const std::string root : {"here", "mounted elsewhere"}) {
    const fs::path in = dir / root;
    for (const auto& [name, size] : files) Touch(in / name, std::string(size, 'x'));
    // The output folder lies outside both roots, so the plan holds all seven files.
    const std::vector<PlannedJob> plan = PlanJobs(WalkInputs({in.string()}, true, dir / "out").files, dir / "out", IfExists::Skip);
    ASSERT_EQ(plan.size(), files.size());
    for (const auto& shares : expected) {
      const int count = static_cast<int>(shares.size());
      for (int k = 1; k <= count; ++k) {
        std::vector<std::string> names;
        // Each share is computed on its own from the whole plan, as separate machines would.
        for (const PlannedJob& job : JobsOfShare(plan, Shard{k, count}))
          names.push_back(job.source.lexically_relative(in).string());
        EXPECT_EQ(names, shares[static_cast<size_t>(k - 1)]) << root << ": share " << k << "/" << count;
      }
    }
  }
}

TEST(Plan, ExistingTargetsByPolicy) {
  testsupport::TempDir dir;
  const fs::path in = dir / "in";
  const fs::path out = dir / "out";
  Touch(in / "a.wav");
  Touch(in / "sub" / "b.flac");
  Touch(in / "sub" / "b.wav");  // the same target as b.flac
  Touch(out / "a.mp3");
  Touch(out / "a (2).mp3");
  Touch(out / "c.mp3");  // also an input: its target is itself
  // c.mp3 lies in the output folder but is named on the command line, so it is walked as an input.
  const WalkResult walk = WalkInputs({in.string(), (out / "c.mp3").string()}, true, out);
  ASSERT_EQ(walk.files.size(), 4u);

  struct Expected {
    std::string target;
    JobAction action;
  };
  // a (2).mp3 exists too, so Rename gives a (3). b.flac and b.wav share sub/b.mp3: the first in
  // plan order converts, and the second fails under Skip and Overwrite but gets b (2) under
  // Rename. c.mp3 is its own target: skipped under Skip, refused under Overwrite, renamed under
  // Rename.
  const std::vector<std::pair<IfExists, std::vector<Expected>>> cases = {
      {IfExists::Skip,
       {{"a.mp3", JobAction::Skip}, {"sub/b.mp3", JobAction::Convert}, {"sub/b.mp3", JobAction::Fail},
        {"c.mp3", JobAction::Skip}}},
      {IfExists::Overwrite,
       {{"a.mp3", JobAction::Convert}, {"sub/b.mp3", JobAction::Convert}, {"sub/b.mp3", JobAction::Fail},
        {"c.mp3", JobAction::Fail}}},
      {IfExists::Rename,
       {{"a (3).mp3", JobAction::Convert}, {"sub/b.mp3", JobAction::Convert},
        {"sub/b (2).mp3", JobAction::Convert}, {"c (2).mp3", JobAction::Convert}}},
  };
  for (const auto& [policy, expected] : cases) {
    const std::vector<PlannedJob> jobs = PlanJobs(walk.files, out, policy);
    ASSERT_EQ(jobs.size(), expected.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      EXPECT_EQ(jobs[i].target, out / expected[i].target) << "policy " << static_cast<int>(policy) << " job " << i;
      EXPECT_EQ(jobs[i].action, expected[i].action) << "policy " << static_cast<int>(policy) << " job " << i
                                                    << ": " << jobs[i].reason;
    }
  }
}

// 10 of 40 MB is 25%, filling 5 of 20 cells. 100 s of audio in 10 s is 10x real time, and 10 s for
// 10 MB leaves 30 s for the remaining 30 MB.
TEST(Reporter, ProgressLineShowsTheWholeRun) {
  RunFigures figures;
  figures.bytesTotal = 40 * 1024 * 1024;
  figures.bytesDone = 10 * 1024 * 1024;
  figures.filesTotal = 10;
  figures.filesDone = 2;
  figures.audioSecondsDone = 100;
  figures.elapsedSeconds = 10;
  const std::string line = ProgressLine(figures, 200);
  EXPECT_EQ(line, "[#####---------------]  25% 2/10 files 10.0/40.0 MB 10.0x real time 00:00:30 left");
  // A width of 20 cuts the line to exactly 20 characters.
  EXPECT_EQ(ProgressLine(figures, 20).size(), 20u);
  figures.bytesDone = 0;
  figures.audioSecondsDone = 0;
  // With nothing done, the speed and the time left are left out rather than shown as zero or
  // infinite.
  EXPECT_EQ(ProgressLine(figures, 200), "[--------------------]   0% 2/10 files 0.0/40.0 MB");
}

}  // namespace
}  // namespace velmora::cli

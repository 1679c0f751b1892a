// velmora-encode's tags on real files made with ffmpeg: the ID3v2.4 tag in front (read
// back with TagLib and with ffprobe), the ID3v1 tag at the end, the source's picture or
// a given one as front cover, and the audio frames untouched by all of it.
#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/tempdir.h"
#include "testsupport/tools.h"
#include "testsupport/wav.h"

namespace velmora::cli {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ReadFileBytes;

// Runs an outside command and requires exit code 0, with the tool name and its error output in the
// failure message. The ASSERT only leaves this helper, not the calling test. In SetUp, gtest skips
// the test body after a fatal failure. In a test body, later steps still run after a failed Tool
// call.
void Tool(const std::vector<std::string>& argv) {
  const testsupport::ToolResult result = testsupport::RunTool(argv);
  ASSERT_EQ(result.exitCode, 0) << argv[0] << ": " << result.err;
}

// Copies the bytes one for one into a std::string with no change of encoding, so file contents can
// be cut with substr and compared with EXPECT_EQ.
std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The ID3v2 frames of an MP3 as TagLib reads them: frame id to its text (the first
// frame of each id), and the major version of the tag (0 when there is none).
struct ReadBack {
  // Stays 0 when TagLib cannot open the file or finds no ID3v2 tag, which lets a test assert that
  // no front tag exists.
  int version = 0;
  std::map<std::string, std::string> texts;
  // Each TXXX frame is assigned in turn, so a later frame with the same description replaces an
  // earlier one.
  std::map<std::string, std::string> userTexts;  // TXXX description to value
  // The three picture fields hold the last APIC frame read, so tests check `pictures` before
  // trusting them.
  std::string pictureMime;
  std::string picture;
  // -1 means no APIC frame was seen.
  int pictureType = -1;
  // Counts every APIC frame, so a duplicated cover shows as 2 rather than being hidden by the
  // overwritten fields above.
  int pictures = 0;
};

ReadBack ReadWithTagLib(const fs::path& mp3) {
  ReadBack back;
  // The second argument asks TagLib to read no audio properties, because only the tag is needed.
  TagLib::MPEG::File file(mp3.c_str(), false);
  if (!file.isValid() || !file.hasID3v2Tag()) return back;
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
  back.version = static_cast<int>(tag->header()->majorVersion());
  for (const TagLib::ID3v2::Frame* frame : tag->frameList()) {
    // The id is copied with the ByteVector's explicit size rather than read as a C string.
    const std::string id(frame->frameID().data(), frame->frameID().size());
    if (id == "APIC") {
      // The frame id has already chosen the type, so the downcast goes by id.
      const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
      ++back.pictures;
      back.pictureMime = picture->mimeType().to8Bit(true);
      back.picture.assign(picture->picture().data(), picture->picture().size());
      back.pictureType = static_cast<int>(picture->type());
    } else if (id == "TXXX") {
      const auto* user = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
      const TagLib::StringList fields = user->fieldList();
      // A TXXX field list is description first, value second. With only one field the value is
      // stored as empty. to8Bit(true) gives UTF-8 so the value compares with the tests' UTF-8
      // literals.
      back.userTexts[user->description().to8Bit(true)] = fields.size() > 1 ? fields[1].to8Bit(true) : "";
    } else if (!back.texts.count(id)) {
      back.texts[id] = frame->toString().to8Bit(true);
    }
  }
  return back;
}

// ffprobe's reading of the file's tags: key (lower case) to value.
std::map<std::string, std::string> ReadWithFfprobe(const fs::path& mp3) {
  // With the default writer and no wrappers, ffprobe prints each format tag as a line
  // "TAG:key=value". The exit code is not checked: if the run fails, the output is empty, the map
  // is empty, and the callers' count checks report the missing keys.
  const testsupport::ToolResult result = testsupport::RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=noprint_wrappers=1", mp3.string()});
  std::map<std::string, std::string> tags;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    // rfind at position 0 is a starts-with test, so lines without the "TAG:" prefix are skipped.
    if (line.rfind("TAG:", 0) != 0) continue;
    const std::size_t equals = line.find('=');
    // The key lies between the four-character prefix and the first '='. For example,
    // "TAG:Album_Artist=Group" gives the key "Album_Artist" and the value "Group".
    std::string key = line.substr(4, equals - 4);
    // Lower-casing means lookups do not depend on the case ffprobe prints.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tags[key] = line.substr(equals + 1);
  }
  return tags;
}

// The size of the ID3v2 tag at the start of the bytes (header, frames, padding), 0 when none.
std::size_t Id3v2Size(const std::string& bytes) {
  // The ID3v2 header is 10 bytes: "ID3", two version bytes, a flags byte at offset 5, then a size
  // in bytes 6 to 9.
  if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return 0;
  std::size_t size = 0;
  // The size is synchsafe, with 7 bits taken from each byte. For example, the bytes 00 00 02 01
  // give (2<<7)|1 = 257, so the tag spans 10 + 257 = 267 bytes.
  for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7F);
  // The size excludes the header, so 10 is added. Flag 0x10 marks an ID3v2.4 footer, which adds
  // another 10 bytes.
  return 10 + size + ((bytes[5] & 0x10) ? 10 : 0);
}

// ID3v1 fields are fixed width and padded with spaces or NULs. Trailing padding is stripped before
// comparing, so the expected strings need no padding.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Every test gets its own dir_, and each picture, source and output folder is made under it.
class Tags : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both tools are needed: ffmpeg makes every fixture and ffprobe is the outside reader. If
    // either is absent, the test body does not run.
    for (const char* tool : {"ffmpeg", "ffprobe"}) ASSERT_TRUE(testsupport::HaveTool(tool)) << tool;
    // A small PNG and a small JPEG picture.
    Tool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=48x32", "-frames:v", "1",
          (dir_ / "cover.png").string()});
    // The output extension decides the image format. The resulting PNG and JPEG let the tests tell
    // a copied picture from a converted one by its MIME type and bytes.
    Tool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=40x40", "-frames:v", "1",
          (dir_ / "cover.jpg").string()});
  }

  // An audio file with the tags and, when `picture` is given, that picture attached.
  fs::path MakeSource(const std::string& name, const std::vector<std::string>& tags, const fs::path& picture,
                      const std::vector<std::string>& codec) {
    // Sources go under dir_/in so that an output folder never holds its own inputs.
    const fs::path path = dir_ / "in" / name;
    fs::create_directories(path.parent_path());
    std::vector<std::string> argv = {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=2:sample_rate=44100"};
    // When there is a picture, it becomes a second input, mapped as a copied video stream and
    // marked attached_pic, so the container stores it as cover art.
    if (!picture.empty()) argv.insert(argv.end(), {"-i", picture.string(), "-map", "0", "-map", "1", "-c:v", "copy",
                                                   "-disposition:v", "attached_pic"});
    // The audio is a stereo, 2-second, 440 Hz sine at 44100 Hz.
    argv.insert(argv.end(), {"-ac", "2"});
    argv.insert(argv.end(), codec.begin(), codec.end());
    // Each tag is "key=value" handed to ffmpeg's -metadata, so the source carries the container's
    // own form of that tag.
    for (const std::string& tag : tags) argv.insert(argv.end(), {"-metadata", tag});
    argv.push_back(path.string());
    Tool(argv);
    return path;
  }

  testsupport::ToolResult Encode(std::vector<std::string> arguments) {
    // Prepends the encoder's path. The result is returned unchecked so that tests can expect
    // failures and specific exit codes.
    arguments.insert(arguments.begin(), VELMORA_ENCODE_PROGRAM);
    return testsupport::RunTool(arguments);
  }

  testsupport::TempDir dir_;
};

// Encodes one FLAC three times into separate folders: the default, ID3v1 only, and no ID3v1. The
// three files are then compared byte for byte.
TEST_F(Tags, FlacTagsAndPictureGoIntoId3v2FullAndIntoId3v1Cut) {
  const std::string title = "\xE5\xA4\x9C\xE3\x81\xAE\xE6\xB5\xB7";  // three Japanese characters
  const std::string artist = "Caf\xC3\xA9 Ensemble \xC5\x81\xC3\xB3" "d\xC5\xBA";  // "... Łódź"
  const std::string album = "A Sixty Character Album Name That Goes On And On Until Sixty";
  // Sixty characters is twice the ID3v1 field width, so the 30-byte cut is visible.
  ASSERT_EQ(album.size(), 60u);
  const fs::path flac = MakeSource(
      "song.flac",
      {"title=" + title, "artist=" + artist, "album=" + album, "track=3/12", "disc=1/2", "date=2001-04-05",
       "genre=Jazz", "album_artist=Various \xC3\x85rtists", "composer=J\xC3\xB6rg K", "comment=Live take"},
      dir_ / "cover.png", {"-c:a", "flac"});

  const fs::path both = dir_ / "both", v1 = dir_ / "v1", v2 = dir_ / "v2";
  for (const auto& [folder, option] : std::vector<std::pair<fs::path, std::string>>{
           {both, ""}, {v1, "--id3v1-only"}, {v2, "--no-id3v1"}}) {
    std::vector<std::string> arguments = {flac.string(), "-o", folder.string()};
    if (!option.empty()) arguments.push_back(option);
    const testsupport::ToolResult run = Encode(arguments);
    ASSERT_EQ(run.exitCode, 0) << option << run.out << run.err;
  }

  const ReadBack back = ReadWithTagLib(both / "song.mp3");
  // The front tag must be ID3v2.4 (major version 4).
  EXPECT_EQ(back.version, 4);
  // The source date "2001-04-05" is expected back as only the year in TDRC, and the source
  // "comment" becomes COMM.
  const std::map<std::string, std::string> expected = {
      {"TIT2", title},         {"TPE1", artist}, {"TALB", album},
      {"TRCK", "3/12"},        {"TPOS", "1/2"},  {"TDRC", "2001"},
      {"TCON", "Jazz"},        {"TPE2", "Various \xC3\x85rtists"},
      {"TCOM", "J\xC3\xB6rg K"}, {"COMM", "Live take"}};
  for (const auto& [id, text] : expected) {
    ASSERT_TRUE(back.texts.count(id)) << id << " missing";
    EXPECT_EQ(back.texts.at(id), text) << id;
  }
  EXPECT_EQ(back.pictures, 1);
  EXPECT_EQ(back.pictureMime, "image/png");
  EXPECT_EQ(back.pictureType, static_cast<int>(TagLib::ID3v2::AttachedPictureFrame::FrontCover));
  EXPECT_EQ(back.picture, AsString(ReadFileBytes(dir_ / "cover.png")));

  // An outside reader sees the same texts.
  const std::map<std::string, std::string> probed = ReadWithFfprobe(both / "song.mp3");
  // COMM is not in this list: only the texts ffprobe is asked about are compared.
  const std::map<std::string, std::string> expectedProbe = {
      {"title", title}, {"artist", artist}, {"album", album}, {"track", "3/12"}, {"disc", "1/2"},
      {"date", "2001"}, {"genre", "Jazz"}, {"album_artist", "Various \xC3\x85rtists"},
      {"composer", "J\xC3\xB6rg K"}};
  for (const auto& [key, text] : expectedProbe) {
    ASSERT_TRUE(probed.count(key)) << key << " missing for ffprobe";
    EXPECT_EQ(probed.at(key), text) << key;
  }

  // ID3v1 at the end: Latin-1, cut to 30; characters Latin-1 lacks spelt in its letters
  // ("Ł" as "L", "ź" as "z"), else "?".
  const std::string bytes = AsString(ReadFileBytes(both / "song.mp3"));
  // ID3v1 is the last 128 bytes: "TAG", then title at 3, artist at 33 and album at 63 (30 bytes
  // each), then year at 93 (4 bytes).
  ASSERT_GT(bytes.size(), 128u);
  const std::string v1Block = bytes.substr(bytes.size() - 128);
  ASSERT_EQ(v1Block.substr(0, 3), "TAG");
  // The title is three characters outside Latin-1, each of which becomes one "?".
  EXPECT_EQ(Trimmed(v1Block.substr(3, 30)), "???");
  EXPECT_EQ(Trimmed(v1Block.substr(33, 30)), "Caf\xE9 Ensemble L\xF3" "dz");
  // The album is plain ASCII, so its ID3v1 field is exactly its first 30 bytes.
  EXPECT_EQ(Trimmed(v1Block.substr(63, 30)), album.substr(0, 30));
  EXPECT_EQ(Trimmed(v1Block.substr(93, 4)), "2001");

  // The audio frames are the same in all three layouts: the default file is the ID3v2
  // tag followed by the ID3v1-only file; without ID3v1 it is the default file minus
  // its last 128 bytes.
  const std::string onlyV1 = AsString(ReadFileBytes(v1 / "song.mp3"));
  const std::string onlyV2 = AsString(ReadFileBytes(v2 / "song.mp3"));
  EXPECT_EQ(Id3v2Size(onlyV1), 0u);
  // front covers the header, frames and padding. More than 10 means frames follow the header.
  const std::size_t front = Id3v2Size(bytes);
  ASSERT_GT(front, 10u);
  // Everything after the ID3v2 tag equals the whole ID3v1-only file, so the audio frames and the
  // ID3v1 tag are identical in both.
  EXPECT_TRUE(bytes.substr(front) == onlyV1) << "the audio differs with the ID3v2 tag";
  // Dropping ID3v1 must remove exactly the final 128 bytes.
  EXPECT_TRUE(onlyV2 == bytes.substr(0, bytes.size() - 128)) << "--no-id3v1 changed more than the ID3v1 tag";
  EXPECT_NE(onlyV2.substr(onlyV2.size() - 128, 3), "TAG");
  // Version 0 confirms the ID3v1-only file has no ID3v2 tag at all.
  EXPECT_EQ(ReadWithTagLib(v1 / "song.mp3").version, 0);
}

// Covers an embedded picture from each source container, a --cover that replaces an embedded
// picture, a --cover given for a source without one, and --no-cover. Pictures are compared byte
// for byte, so the encoder must store the image file unchanged.
TEST_F(Tags, PicturesOfEachSourceKindAndTheCoverOptions) {
  struct Case {
    std::string name;
    std::vector<std::string> codec;
    fs::path picture;
    std::vector<std::string> options;
    fs::path expectedPicture;  // empty: no APIC frame
    std::string expectedMime;
  };
  const fs::path png = dir_ / "cover.png", jpg = dir_ / "cover.jpg";
  // In order: FLAC with JPEG, M4A with PNG, and an MP3 source whose picture sits in an ID3v2.3
  // tag. Then --cover PNG over an embedded JPEG, --cover JPEG on a WAV without a picture, and
  // --no-cover dropping an embedded PNG.
  const std::vector<Case> cases = {
      {"a.flac", {"-c:a", "flac"}, jpg, {}, jpg, "image/jpeg"},
      {"b.m4a", {"-c:a", "aac", "-b:a", "96k"}, png, {}, png, "image/png"},
      {"c.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"}, jpg, {}, jpg, "image/jpeg"},
      {"d.flac", {"-c:a", "flac"}, jpg, {"--cover", png.string()}, png, "image/png"},
      {"e.wav", {"-c:a", "pcm_s16le"}, {}, {"--cover", jpg.string()}, jpg, "image/jpeg"},
      {"f.flac", {"-c:a", "flac"}, png, {"--no-cover"}, {}, ""},
  };
  for (const Case& c : cases) {
    const fs::path source = MakeSource(c.name, {"title=Pictured " + c.name}, c.picture, c.codec);
    const fs::path out = dir_ / ("out-" + c.name);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {source.string(), "-o", out.string()});
    const testsupport::ToolResult run = Encode(arguments);
    ASSERT_EQ(run.exitCode, 0) << c.name << run.out << run.err;
    // The output is the source stem plus ".mp3" in the -o folder, so "b.m4a" becomes
    // out-b.m4a/b.mp3.
    ReadBack back = ReadWithTagLib(out / (fs::path(c.name).stem().string() + ".mp3"));
    EXPECT_EQ(back.version, 4) << c.name;
    // operator[] on the non-const copy yields "" for a missing frame, so a missing title fails as
    // a mismatch and does not throw.
    EXPECT_EQ(back.texts["TIT2"], "Pictured " + c.name) << c.name;
    if (c.expectedPicture.empty()) {
      EXPECT_EQ(back.pictures, 0) << c.name;
    } else {
      EXPECT_EQ(back.pictures, 1) << c.name;
      EXPECT_EQ(back.pictureMime, c.expectedMime) << c.name;
      EXPECT_EQ(back.picture, AsString(ReadFileBytes(c.expectedPicture))) << c.name << " picture differs";
    }
  }
}

// Given options replace the matching source tags, while source tags with no option, such as the
// artist, pass through.
TEST_F(Tags, OptionsOverTheSourceAndABadCoverRefusedBeforeAnyWork) {
  const fs::path flac = MakeSource("s.flac", {"title=Source Title", "artist=Source Artist", "track=9"}, {},
                                   {"-c:a", "flac"});
  const fs::path out = dir_ / "out";
  const testsupport::ToolResult run =
      Encode({"--title", "Given \xE2\x98\x85 Title", "--track", "4/10", "--disc", "2", "--composer", "Someone",
              "--album-artist", "Group", "--genre", "17", flac.string(), "-o", out.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  ReadBack back = ReadWithTagLib(out / "s.mp3");
  EXPECT_EQ(back.texts["TIT2"], "Given \xE2\x98\x85 Title");
  EXPECT_EQ(back.texts["TPE1"], "Source Artist");
  // The source track "9" is replaced as a whole by "4/10".
  EXPECT_EQ(back.texts["TRCK"], "4/10");
  EXPECT_EQ(back.texts["TPOS"], "2");
  EXPECT_EQ(back.texts["TCOM"], "Someone");
  EXPECT_EQ(back.texts["TPE2"], "Group");
  // A numeric --genre is taken as an ID3v1 genre number; 17 is "Rock" in that list.
  EXPECT_EQ(back.texts["TCON"], "Rock");

  // A text file whose contents are neither image format.
  std::ofstream(dir_ / "not-a-picture.txt") << "plain text";
  const fs::path bad = dir_ / "bad";
  const testsupport::ToolResult refused =
      Encode({"--cover", (dir_ / "not-a-picture.txt").string(), flac.string(), "-o", bad.string()});
  // A usage error, found before any work: no output folder is even made.
  EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("neither a JPEG nor a PNG"), std::string::npos) << refused.err;
  // The output folder not existing proves the cover was checked before any output was made.
  EXPECT_FALSE(fs::exists(bad));

  // A non-numeric track is likewise refused as a usage error.
  const testsupport::ToolResult usage = Encode({"--track", "three", flac.string(), "-o", bad.string()});
  EXPECT_EQ(usage.exitCode, 2);
}

// ffmpeg's integrated loudness of a file (its last running value, three decimals).
double FfmpegLoudness(const fs::path& file, const fs::path& log) {
  // ebur128 with metadata=1 attaches the running integrated loudness to each frame, and ametadata
  // writes that key to the log file. The last value printed covers the whole file.
  const testsupport::ToolResult result = testsupport::RunTool(
      {"ffmpeg", "-nostats", "-loglevel", "error", "-i", file.string(), "-af",
       "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=" + log.string(), "-f", "null", "-"});
  // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value. On
  // failure the function returns 0 and the test goes on.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::ifstream in(log);
  double last = 0;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("lavfi.r128.I=", 0) == 0) {
      // 13 is the length of "lavfi.r128.I=", so the number after '=' is parsed.
      last = std::stod(line.substr(13));
      found = true;
    }
  }
  EXPECT_TRUE(found) << "no loudness from ffmpeg for " << file;
  return last;
}

double GainValue(const std::string& text) {
  // Requires the " dB" suffix. stod then reads the leading number and stops at the space, so
  // "-4.00 dB" gives -4.0.
  EXPECT_EQ(text.size() > 3 ? text.substr(text.size() - 3) : text, " dB") << text;
  return std::stod(text);
}

TEST_F(Tags, ReplayGainOfPinkNoiseAtTwoLoudnessesAndTheAudioUnchanged) {
  // Pink noise brought to the wanted loudness by ffmpeg's own measure.
  const fs::path raw = dir_ / "pink.wav";
  // A fixed seed makes the noise the same on every run. Float samples keep the level change below
  // free of 16-bit rounding until the final write.
  Tool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "anoisesrc=color=pink:duration=12:sample_rate=44100:amplitude=0.3:seed=7", "-ac", "2", "-c:a", "pcm_f32le",
        raw.string()});
  const double rawLoudness = FfmpegLoudness(raw, dir_ / "raw.log");
  struct Case {
    std::string name;
    double lufs;
    double gain;
  };
  // The expected gains follow -18 minus the loudness: -18 - (-23) = +5 and -18 - (-14) = -4.
  for (const Case& c : std::vector<Case>{{"quiet.flac", -23.0, 5.00}, {"loud.wav", -14.0, -4.00}}) {
    const fs::path source = dir_ / "in" / c.name;
    fs::create_directories(source.parent_path());
    char volume[64];
    // The filter shifts the raw loudness to the target. For example, a raw level of -20.5 with a
    // target of -23 gives "volume=-2.5000dB".
    std::snprintf(volume, sizeof volume, "volume=%.4fdB", c.lufs - rawLoudness);
    Tool({"ffmpeg", "-loglevel", "error", "-y", "-i", raw.string(), "-af", volume, "-c:a",
          fs::path(c.name).extension() == ".flac" ? "flac" : "pcm_s16le", "-sample_fmt", "s16", source.string()});
    const double ffmpegLoudness = FfmpegLoudness(source, dir_ / (c.name + ".log"));
    // The fixture must reach its target within 0.03 LU before the encoder is judged against it.
    ASSERT_NEAR(ffmpegLoudness, c.lufs, 0.03) << "fixture " << c.name;

    const fs::path measured = dir_ / ("rg-" + c.name), plain = dir_ / ("plain-" + c.name);
    // The same source is encoded with and without --replaygain so the two files can be compared.
    const testsupport::ToolResult run = Encode({"--replaygain", source.string(), "-o", measured.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const testsupport::ToolResult without = Encode({source.string(), "-o", plain.string()});
    ASSERT_EQ(without.exitCode, 0) << without.out << without.err;
    const std::string mp3 = fs::path(c.name).stem().string() + ".mp3";

    const ReadBack back = ReadWithTagLib(measured / mp3);
    ASSERT_TRUE(back.userTexts.count("REPLAYGAIN_TRACK_GAIN")) << c.name;
    ASSERT_TRUE(back.userTexts.count("REPLAYGAIN_TRACK_PEAK")) << c.name;
    const double gain = GainValue(back.userTexts.at("REPLAYGAIN_TRACK_GAIN"));
    EXPECT_NEAR(gain, c.gain, 0.05) << c.name;
    // The gain is also checked against ffmpeg's own measure of this file, not only against the
    // planned target.
    EXPECT_NEAR(gain, -18.0 - ffmpegLoudness, 0.1) << c.name;
    const double peak = std::stod(back.userTexts.at("REPLAYGAIN_TRACK_PEAK"));
    // The peak is only bounded loosely, so its exact scale is not tested here.
    EXPECT_GT(peak, 0.01) << c.name;
    EXPECT_LT(peak, 1.5) << c.name;
    // ffprobe must report the same string TagLib read from TXXX.
    EXPECT_EQ(ReadWithFfprobe(measured / mp3)["replaygain_track_gain"], back.userTexts.at("REPLAYGAIN_TRACK_GAIN"));

    // The measure changes the tag only.
    const std::string withGain = AsString(ReadFileBytes(measured / mp3));
    const std::string noGain = AsString(ReadFileBytes(plain / mp3));
    // Past each file's own ID3v2 tag the bytes are identical, so measuring changes only the front
    // tag.
    EXPECT_TRUE(withGain.substr(Id3v2Size(withGain)) == noGain.substr(Id3v2Size(noGain))) << c.name;
    // Without the option, no gain frame is written.
    EXPECT_EQ(ReadWithTagLib(plain / mp3).userTexts.count("REPLAYGAIN_TRACK_GAIN"), 0u);
  }
}

// Checks album gain against the gain of one file made by joining the album's readable files.
TEST_F(Tags, AlbumGainOfAFolderIsTheMeasureOfItsFilesJoined) {
  // Album one: loud pink noise, a quieter tone and a file that cannot be read; album two
  // a single file.
  const fs::path one = dir_ / "one", two = dir_ / "two";
  fs::create_directories(one);
  fs::create_directories(two);
  // Album one: 9 seconds of loud pink noise as FLAC, and a 6.3-second tone lowered 14 dB as WAV.
  Tool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "anoisesrc=color=pink:duration=9:sample_rate=44100:amplitude=0.3:seed=3", "-ac", "2", "-c:a", "flac",
        "-sample_fmt", "s16", (one / "a.flac").string()});
  Tool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=330:duration=6.3:sample_rate=44100", "-af", "volume=-14dB", "-ac", "2", "-c:a",
        "pcm_s16le", (one / "b.wav").string()});
  // A file the encoder cannot decode as audio, placed among album one's files.
  std::ofstream(one / "broken.wav") << "RIFF\x10\0\0\0WAVEnot audio at all";
  Tool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=550:duration=4:sample_rate=44100", "-ac", "2", "-c:a", "pcm_s16le",
        (two / "c.wav").string()});
  // The two good files of album one as one file.
  const fs::path joined = dir_ / "joined.wav";
  // a then b joined as one track. Its track gain is the reference for the album gain.
  Tool({"ffmpeg", "-loglevel", "error", "-y", "-i", (one / "a.flac").string(), "-i", (one / "b.wav").string(),
        "-filter_complex", "[0:a][1:a]concat=n=2:v=0:a=1", "-c:a", "pcm_s16le", joined.string()});

  const fs::path out = dir_ / "albums";
  // With two jobs and two folders, each folder is its own album.
  const testsupport::ToolResult run = Encode({"--replaygain-album", "-j", "2", one.string(), two.string(), "-o",
                                              out.string()});
  // Any failed file makes the exit code 1, but the remaining files of its album are still
  // converted and tagged.
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;  // broken.wav failed; the album goes on without it
  EXPECT_NE(run.out.find("3 converted, 0 skipped, 1 failed"), std::string::npos) << run.out;
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(out)) made.push_back(entry.path().filename().string());
  std::sort(made.begin(), made.end());
  // Only the three MP3s may be in the output folder, with no partial output or temporary file.
  EXPECT_EQ(made, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));  // no temporary left

  const fs::path whole = dir_ / "whole";
  const testsupport::ToolResult single = Encode({"--replaygain", joined.string(), "-o", whole.string()});
  ASSERT_EQ(single.exitCode, 0) << single.out << single.err;
  std::map<std::string, std::string> joinedTexts = ReadWithTagLib(whole / "joined.mp3").userTexts;

  // Every output, including the single-file album, must carry both the track and album values.
  ReadBack a = ReadWithTagLib(out / "a.mp3"), b = ReadWithTagLib(out / "b.mp3"), c = ReadWithTagLib(out / "c.mp3");
  for (ReadBack* back : {&a, &b, &c})
    for (const char* key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                            "REPLAYGAIN_ALBUM_PEAK"})
      ASSERT_TRUE(back->userTexts.count(key)) << key;
  const double albumGain = GainValue(a.userTexts["REPLAYGAIN_ALBUM_GAIN"]);
  // a and b share album one, so their album strings must match exactly.
  EXPECT_EQ(a.userTexts["REPLAYGAIN_ALBUM_GAIN"], b.userTexts["REPLAYGAIN_ALBUM_GAIN"]);
  EXPECT_EQ(a.userTexts["REPLAYGAIN_ALBUM_PEAK"], b.userTexts["REPLAYGAIN_ALBUM_PEAK"]);
  // Equal to the joined file's track gain (three blocks across the seam aside) and to
  // ffmpeg's measure of it; and far from either file's own gain.
  EXPECT_NEAR(albumGain, GainValue(joinedTexts["REPLAYGAIN_TRACK_GAIN"]), 0.05);
  EXPECT_NEAR(albumGain, -18.0 - FfmpegLoudness(joined, dir_ / "joined.log"), 0.1);
  // b is the quieter tone, so its own gain is more than 3 dB above the album gain, which the loud
  // noise dominates.
  EXPECT_GT(GainValue(b.userTexts["REPLAYGAIN_TRACK_GAIN"]) - albumGain, 3.0);
  // The album's peak is its loudest file's.
  const double peakA = std::stod(a.userTexts["REPLAYGAIN_TRACK_PEAK"]);
  const double peakB = std::stod(b.userTexts["REPLAYGAIN_TRACK_PEAK"]);
  // The noise peaks higher than the tone.
  EXPECT_GT(peakA, peakB);
  // The album peak is the largest track peak, which here is a's.
  EXPECT_EQ(a.userTexts["REPLAYGAIN_ALBUM_PEAK"], a.userTexts["REPLAYGAIN_TRACK_PEAK"]);
  // Joining copies the same samples, so the joined file's peak equals a's.
  EXPECT_EQ(joinedTexts["REPLAYGAIN_TRACK_PEAK"], a.userTexts["REPLAYGAIN_TRACK_PEAK"]);
  // A folder of one file is an album of one.
  EXPECT_EQ(c.userTexts["REPLAYGAIN_ALBUM_GAIN"], c.userTexts["REPLAYGAIN_TRACK_GAIN"]);
  EXPECT_EQ(c.userTexts["REPLAYGAIN_ALBUM_PEAK"], c.userTexts["REPLAYGAIN_TRACK_PEAK"]);
  // Outside readers see the album values; the ID3v1 tag is still at the end.
  EXPECT_EQ(ReadWithFfprobe(out / "b.mp3")["replaygain_album_gain"], b.userTexts["REPLAYGAIN_ALBUM_GAIN"]);
  const std::string bytes = AsString(ReadFileBytes(out / "b.mp3"));
  ASSERT_GT(bytes.size(), 128u);
  // Album tagging must leave the 128-byte ID3v1 tag at the end of the file.
  EXPECT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
}

}  // namespace
}  // namespace velmora::cli

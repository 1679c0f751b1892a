// velmora-encode run on real files made with sox, ffmpeg and lame: trees of mixed
// inputs, parallel and sequential runs, the desktop program's batch run as the
// reference, existing targets, damaged inputs, interrupts and unwritable folders.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/file_conversion.h"
#include "cli/plan.h"
#include "core/convert/batch_conversion.h"
#include "core/convert/headless_ports.h"
#include "core/convert/mp3codec_encoder.h"
#include "core/shell/binder.h"
#include "testsupport/tempdir.h"
#include "testsupport/tools.h"
#include "testsupport/wav.h"

namespace velmora::cli {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ReadFileBytes;

// ExpectLength subtracts this from the decoded frame count before comparing it with the source.
// For a 2 s source at 44100 Hz (88200 frames), the decoded stream must hold between 89305 and
// 90457 frames.
constexpr int kEncoderDelay = 1105;  // frames before the first source frame in the decoded stream
// This is the upper slack in ExpectLength: the decoded stream may carry up to one frame of padding
// past the source's end.
constexpr int kFrameLength = 1152;
// Used as both group and user id when RunSettings::asNobody is set. The group is changed first,
// because after setuid to a non-root user a process may no longer change its group.
constexpr uid_t kNobody = 65534;

// Filled by Encode from the child's wait status and from the two files its stdout and stderr were
// redirected to.
struct Outcome {
  // A child that exits with 130 and one killed by signal number 2 both give 130, so the status
  // alone does not tell them apart. Encode always overwrites the -1.
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Tests copy the fixture's settings_ into a local RunSettings and change one field (tmp, program,
// asNobody or whileRunning), so the fixture's own Run keeps its defaults.
struct RunSettings {
  // Encode also puts stdout.txt and stderr.txt here, so runs that overlap in time need different
  // tmp folders, as the shards test gives them.
  fs::path tmp;                           // TMPDIR of the program
  fs::path program = VELMORA_ENCODE_PROGRAM;
  bool asNobody = false;                  // drop root, so that folder permissions count
  // Called with the child's pid while it runs (the child leads its own process group).
  std::function<void(pid_t)> whileRunning;
};

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, because the
// failed stream's iterator is already at its end.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Forks, then in the child redirects output to files in tmp, sets TMPDIR, optionally drops to
// nobody and execs the program, with the program path as argv[0]. The parent runs whileRunning and
// only then waits. Output goes to files rather than pipes, so the child never blocks on a full
// pipe while the parent sits in the hook or in waitpid.
Outcome Encode(const std::vector<std::string>& arguments, const RunSettings& settings) {
  const fs::path outFile = settings.tmp / "stdout.txt";
  const fs::path errFile = settings.tmp / "stderr.txt";
  // The child never returns into the test: it either becomes the program or leaves through _exit.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // O_TRUNC keeps an earlier run's output in the same tmp from showing up in this run's Outcome.
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::setenv("TMPDIR", settings.tmp.c_str(), 1);
    // Status 126 here and 127 after a failed execv differ from the 0, 1 and 2 that the tests
    // expect from the program itself, so a setup failure shows up as a wrong status.
    if (settings.asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
    // Copied so that data() gives the mutable char pointers execv takes. The strings live until
    // execv replaces the process.
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), settings.program.string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The hook runs before waitpid, so the child's end is only collected after the hook returns. A
  // hook that itself calls Encode, as in the shards test, therefore nests one run inside another.
  if (settings.whileRunning) settings.whileRunning(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome outcome;
  // WTERMSIG is only read when the child did not exit normally. Example: SIGKILL (9) gives 137,
  // which the killed-run test compares with 128 + SIGKILL.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadText(outFile);
  outcome.err = ReadText(errFile);
  // Removing both files leaves tmp holding only what the program itself left, and lets the next
  // run in the same tmp start fresh.
  fs::remove(outFile);
  fs::remove(errFile);
  return outcome;
}

// A failed ASSERT_EQ inside this void helper only returns from the helper. The calling test goes
// on, and any later checks on the missing file then fail too.
void Tool(const std::vector<std::string>& argv) {
  const testsupport::ToolResult result = testsupport::RunTool(argv);
  ASSERT_EQ(result.exitCode, 0) << argv[0] << ": " << result.err;
}

// A tone mixed with noise, so that the encoder has real work.
void MakeWav(const fs::path& path, double seconds, int rate = 44100, int channels = 2, int tone = 440) {
  // Lets tests name inputs in subfolders that do not exist yet.
  fs::create_directories(path.parent_path());
  // Writes 16-bit samples at the given rate and channel count. Example: MakeWav(path, 2.0) gives
  // 88200 frames at 44100 Hz, the count the tree test checks.
  Tool({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", path.string(),
        "synth", std::to_string(seconds), "sine", std::to_string(tone), "pinknoise", "vol", "0.4"});
}

// The extra options go after -ac and before the output path, so they apply to the output (codec,
// metadata). ffmpeg picks the container from the path's extension, and -y replaces any existing
// file.
void MakeWithFfmpeg(const fs::path& path, double seconds, int rate, int channels,
                    const std::vector<std::string>& extra = {}) {
  fs::create_directories(path.parent_path());
  std::vector<std::string> argv = {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                   "sine=frequency=330:duration=" + std::to_string(seconds) +
                                       ":sample_rate=" + std::to_string(rate),
                                   "-ac", std::to_string(channels)};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(path.string());
  Tool(argv);
}

struct Decoded {
  size_t frames = 0;
  int rate = 0;
  int channels = 0;
};

// Returns nullopt when mpg123 cannot decode the file or reports no channels; the zero check also
// keeps the division below from dividing by zero.
std::optional<Decoded> DecodeMp3(const fs::path& path) {
  Decoded decoded;
  const auto samples = testsupport::DecodeMp3WithMpg123(path.string(), &decoded.rate, &decoded.channels);
  if (!samples || decoded.channels == 0) return std::nullopt;
  // The samples are interleaved, so frames are samples divided by channels. Example: 180000 stereo
  // samples give 90000 frames.
  decoded.frames = samples->size() / static_cast<size_t>(decoded.channels);
  return decoded;
}

// The decoded MP3 holds the source: after the encoder's delay, within one frame.
void ExpectLength(const fs::path& mp3, size_t sourceFrames, int rate, int channels) {
  const std::optional<Decoded> decoded = DecodeMp3(mp3);
  ASSERT_TRUE(decoded) << mp3 << " does not decode";
  EXPECT_EQ(decoded->rate, rate) << mp3;
  EXPECT_EQ(decoded->channels, channels) << mp3;
  // Signed arithmetic, so a stream that is too short gives a negative value instead of wrapping
  // around. Example: 89500 decoded frames for 88200 source frames gives 89500 - 1105 - 88200 =
  // 195, which lies within 0..1152.
  const long long extra = static_cast<long long>(decoded->frames) - kEncoderDelay - static_cast<long long>(sourceFrames);
  EXPECT_GE(extra, 0) << mp3 << ": " << decoded->frames << " frames for " << sourceFrames;
  EXPECT_LE(extra, kFrameLength) << mp3 << ": " << decoded->frames << " frames for " << sourceFrames;
}

// genre keeps its -1 only in expectations built without one; ReadId3v1 always fills it from a
// single byte, which gives 0..255.
struct Tag {
  std::string title, artist, album, year, comment;
  int genre = -1;
};

// ID3v1 fields have fixed widths and are padded, so trailing spaces and NULs are stripped. A NUL
// inside the text is kept. Example: a year of "Unk." fills its 4 bytes and is kept whole.
std::string Field(const Bytes& bytes, size_t at, size_t width) {
  std::string text(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + width));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Reads the last 128 bytes of the file. The tag must start with "TAG", followed by title, artist
// and album of 30 bytes each from offsets 3, 33 and 63, year (4 bytes) at 93, comment (30 bytes)
// at 97 and genre in the final byte.
std::optional<Tag> ReadId3v1(const fs::path& path) {
  const Bytes all = ReadFileBytes(path);
  // A file shorter than 128 bytes cannot hold a tag.
  if (all.size() < 128) return std::nullopt;
  const Bytes block(all.end() - 128, all.end());
  if (std::memcmp(block.data(), "TAG", 3) != 0) return std::nullopt;
  return Tag{Field(block, 3, 30), Field(block, 33, 30), Field(block, 63, 30), Field(block, 93, 4),
             Field(block, 97, 30), block[127]};
}

// If there is no tag, the ASSERT returns before any field is compared.
void ExpectTag(const fs::path& mp3, const Tag& expected) {
  const std::optional<Tag> tag = ReadId3v1(mp3);
  ASSERT_TRUE(tag) << mp3 << " has no ID3v1 tag";
  EXPECT_EQ(tag->title, expected.title) << mp3;
  EXPECT_EQ(tag->artist, expected.artist) << mp3;
  EXPECT_EQ(tag->album, expected.album) << mp3;
  EXPECT_EQ(tag->year, expected.year) << mp3;
  EXPECT_EQ(tag->comment, expected.comment) << mp3;
  EXPECT_EQ(tag->genre, expected.genre) << mp3;
}

// Every file under `folder`, relative, sorted.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  // A missing folder gives an empty list. Only non-folders are listed, so empty folders and
  // staging folders with nothing in them do not show. Sorting lets tests compare against literal
  // lists.
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// Our temporary folders and files anywhere under `folder`.
std::vector<std::string> Leftovers(const fs::path& folder) {
  // Matches any file or folder, at any depth, whose own name contains "velmora-encode", and
  // returns full paths rather than relative ones. The stdout.txt and stderr.txt files of Encode
  // never match.
  std::vector<std::string> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find("velmora-encode") != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

// Each test gets a fresh TempDir, with a tmp folder inside it that serves as the program's TMPDIR.
// Every test ends by checking that the program left nothing of its own in that folder.
class EncodeRun : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing tool stops the test
    // before any file is made.
    for (const char* tool : {"sox", "ffmpeg", "mpg123", "lame"})
      ASSERT_TRUE(testsupport::HaveTool(tool)) << tool << " is needed";
    settings_.tmp = dir_ / "tmp";
    fs::create_directories(settings_.tmp);
  }
  // This check covers settings_.tmp only. The shards test gives each run its own tmp folder and
  // checks those itself.
  void TearDown() override { EXPECT_EQ(Leftovers(settings_.tmp), std::vector<std::string>{}); }

  Outcome Run(const std::vector<std::string>& arguments) { return Encode(arguments, settings_); }

  testsupport::TempDir dir_;
  RunSettings settings_;
};

// Converts the same tree with two jobs and with one, so that parallel work can be seen not to
// change the output's names or bytes.
TEST_F(EncodeRun, TreeOfMixedInputsInParallelAndOneAfterAnother) {
  const fs::path in = dir_ / "in";
  MakeWav(in / "a.wav", 2.0);
  MakeWithFfmpeg(in / "rock" / "b.flac", 2.5, 44100, 2,
                 {"-metadata", "title=Flac Title", "-metadata", "artist=Flac \xC3\x84rtist", "-metadata",
                  "album=An Album Whose Name Is Longer Than Thirty", "-metadata", "date=1999-12-31",
                  "-metadata", "genre=Rock"});
  MakeWithFfmpeg(in / "rock" / "live" / "c.ogg", 1.5, 48000, 1, {"-c:a", "libvorbis"});
  // Not an audio file: it must show neither in the output nor in the summary's counts.
  std::ofstream(in / "notes.txt") << "not music";

  const Outcome parallel = Run({"-r", "-j", "2", in.string(), "-o", (dir_ / "out2").string()});
  ASSERT_EQ(parallel.status, 0) << parallel.out << parallel.err;
  const Outcome sequential = Run({"-r", "-j", "1", in.string(), "-o", (dir_ / "out1").string()});
  ASSERT_EQ(sequential.status, 0) << sequential.out << sequential.err;
  // Three converted and nothing skipped, so a text file found while walking the tree is left out
  // without a line.
  EXPECT_NE(parallel.out.find("3 converted, 0 skipped, 0 failed"), std::string::npos) << parallel.out;

  // Output paths mirror the input tree, with .mp3 in place of each extension.
  const std::vector<std::string> tree = {"a.mp3", "rock/b.mp3", "rock/live/c.mp3"};
  EXPECT_EQ(FilesUnder(dir_ / "out2"), tree);
  EXPECT_EQ(FilesUnder(dir_ / "out1"), tree);
  for (const std::string& file : tree)
    EXPECT_EQ(ReadFileBytes(dir_ / "out1" / file), ReadFileBytes(dir_ / "out2" / file)) << file << " differs";

  // Source frames are seconds times rate: 2.0 x 44100 = 88200, 2.5 x 44100 = 110250 and 1.5 x
  // 48000 = 72000. The mono 48000 Hz input keeps its rate and channel count.
  ExpectLength(dir_ / "out2" / "a.mp3", 88200, 44100, 2);
  ExpectLength(dir_ / "out2" / "rock" / "b.mp3", 110250, 44100, 2);
  ExpectLength(dir_ / "out2" / "rock" / "live" / "c.mp3", 72000, 48000, 1);
  // Inputs without tags get the file name without its extension as title, and fixed defaults
  // elsewhere.
  ExpectTag(dir_ / "out2" / "a.mp3", {"a", "Unknown", "Unknown", "Unk.", "Unknown", 12});
  // The album is cut to its first 30 bytes, "An Album Whose Name Is Longer ", and Field drops the
  // trailing space. The date "1999-12-31" keeps only its first 4 bytes.
  ExpectTag(dir_ / "out2" / "rock" / "b.mp3",
            {"Flac Title", "Flac \xC4rtist", "An Album Whose Name Is Longer", "1999", "Unknown", 17});
  ExpectTag(dir_ / "out2" / "rock" / "live" / "c.mp3", {"c", "Unknown", "Unknown", "Unk.", "Unknown", 12});
}

// Options replace the input's title and add year, comment and genre, while the input's artist,
// which no option names, is kept.
TEST_F(EncodeRun, TagOptionsWinOverTheInputsTags) {
  const fs::path in = dir_ / "in";
  MakeWithFfmpeg(in / "t.flac", 1.0, 44100, 2, {"-metadata", "title=Inner", "-metadata", "artist=Inner Artist"});
  const Outcome run = Run({"--title", "Outer", "--year", "2024", "--comment", "made here", "--genre", "32",
                           (in / "t.flac").string(), "-o", (dir_ / "out").string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ExpectTag(dir_ / "out" / "t.mp3", {"Outer", "Inner Artist", "Unknown", "2024", "made here", 32});
}

// The desktop program's batch run over one WAV file, with the given quality and tag.
void GuiBatchRun(const fs::path& wav, const fs::path& folder, const Mp3QualitySettings& quality,
                 const TagEntries& entries) {
  // The window gets the target folder with a trailing slash and exactly one selected file.
  HeadlessPorts ports;
  ports.window.SetTargetFolder(QString::fromStdString(folder.string() + "/"));
  ports.window.selected = {QString::fromStdString(wav.string())};
  ports.choices.quality = quality;
  ports.choices.entries = entries;
  // Tells the desktop code where the build put its libraries, so that Mp3CodecEncoder can be
  // loaded.
  SetLibraryFolder(QStringLiteral(VELMORA_BUILD_LIB_DIR));
  Mp3CodecEncoder encoder;
  BatchConversion(ports.Ports(&encoder)).Run();
  // Any message dialog means the batch run reported a problem, and its text is shown.
  EXPECT_TRUE(ports.dialogs.messages.isEmpty()) << "message: " << ports.dialogs.messages.join(u'\n').toStdString();
}

TEST_F(EncodeRun, WavInputGivesTheDesktopBatchRunsFile) {
  // QCoreApplication keeps a reference to argc and the argv pointers, so they are static to
  // outlive the application object.
  static int argc = 1;
  static char name[] = "cli_run_test";
  static char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);

  struct Case {
    std::vector<std::string> options;
    Mp3QualitySettings quality;
    TagEntries entries;
    int rate;
    int channels;
  };
  // These desktop settings go with the second case's command line options. The test expects both
  // to give the same bytes, so each option must land on the field set here.
  Mp3QualitySettings vbr;
  vbr.cbr = false;
  vbr.vbr = true;
  vbr.minBitRate = 6;
  vbr.maxBitRate = 10;
  vbr.vbrQuality = 1;
  vbr.stereoMode = 1;
  vbr.original = true;
  vbr.vbrWriteHeader = true;
  Mp3QualitySettings cbr;
  cbr.maxBitRate = 11;
  cbr.quality = 2;
  cbr.writeCrc = true;
  cbr.copyright = false;
  TagEntries tagged;
  tagged.title = QStringLiteral("Song");
  tagged.artist = QStringLiteral("Band");
  tagged.genre = 12;
  // The cases are: all defaults; VBR with a range, joint stereo and two tags; and CBR at 22050 Hz
  // mono with CRC.
  const std::vector<Case> cases = {
      {{}, Mp3QualitySettings{}, TagEntries{}, 44100, 2},
      {{"-v", "-b", "96", "-B", "192", "-V", "3", "-m", "j", "--original", "--vbr-header", "--title", "Song",
        "--artist", "Band"},
       vbr, tagged, 44100, 2},
      {{"-b", "224", "-q", "5", "-p", "--no-copyright"}, cbr, TagEntries{}, 22050, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path wav = dir_ / ("case" + std::to_string(n)) / "take.wav";
    MakeWav(wav, 3.0, c.rate, c.channels);
    const fs::path gui = dir_ / ("gui" + std::to_string(n));
    const fs::path cli = dir_ / ("cli" + std::to_string(n));
    fs::create_directories(gui);
    TagEntries entries = c.entries;
    // The command line program takes a missing title from the file name, as the tree test shows
    // for "a", so the desktop run is given the same title.
    if (entries.title.isEmpty()) entries.title = QStringLiteral("take");  // the hand-over's default title
    GuiBatchRun(wav, gui, c.quality, entries);
    // The desktop program writes the ID3v1 tag alone; so does --id3v1-only.
    std::vector<std::string> arguments = c.options;
    // Goes after the case's options, so every case ends with --id3v1-only, the input and -o.
    arguments.insert(arguments.end(), {"--id3v1-only", wav.string(), "-o", cli.string()});
    const Outcome run = Run(arguments);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const Bytes expected = ReadFileBytes(gui / "take.mp3");
    // Makes sure a failed or empty desktop run cannot pass merely by matching an equally empty
    // command line output.
    ASSERT_GT(expected.size(), 1000u) << "case " << n;
    EXPECT_EQ(ReadFileBytes(cli / "take.mp3"), expected) << "case " << n << " differs from the desktop run";
    ++n;
  }
}

// Each policy gets its own output folder, seeded with a three-byte a.mp3 that no encoder would
// write.
TEST_F(EncodeRun, ExistingTargetsBySkipRenameAndOverwrite) {
  const fs::path in = dir_ / "in" / "a.wav";
  MakeWav(in, 1.0);
  const Bytes old = {'o', 'l', 'd'};
  struct Case {
    std::string policy;
    std::vector<std::string> expectedFiles;
    bool oldKept;
  };
  // The lists are in sorted order: "a (2).mp3" sorts before "a.mp3" because a space comes before a
  // dot in byte order.
  const std::vector<Case> cases = {
      {"skip", {"a.mp3"}, true},
      {"rename", {"a (2).mp3", "a.mp3"}, true},
      {"overwrite", {"a.mp3"}, false},
  };
  for (const Case& c : cases) {
    const fs::path out = dir_ / ("out-" + c.policy);
    fs::create_directories(out);
    testsupport::WriteFileBytes(out / "a.mp3", old);
    const Outcome run = Run({"--if-exists=" + c.policy, in.string(), "-o", out.string()});
    EXPECT_EQ(run.status, 0) << c.policy << ": " << run.out << run.err;
    EXPECT_EQ(FilesUnder(out), c.expectedFiles) << c.policy;
    EXPECT_EQ(ReadFileBytes(out / "a.mp3") == old, c.oldKept) << c.policy;
    // The first name is the newly written file for rename and overwrite. For skip it is the old
    // three-byte file, which is why the length check is left out there.
    const fs::path made = out / c.expectedFiles.front();
    // True for rename (an extra file) and for overwrite (the old bytes are gone), and false for
    // skip.
    if (!c.oldKept || c.expectedFiles.size() > 1) {
      ExpectLength(made, 44100, 44100, 2);
    }
    if (c.policy == "skip") {
      EXPECT_NE(run.out.find("0 converted, 1 skipped, 0 failed"), std::string::npos) << run.out;
    }
  }
  // A second rename run takes the next number.
  const Outcome again = Run({"--if-exists=rename", in.string(), "-o", (dir_ / "out-rename").string()});
  // a.mp3 and "a (2).mp3" both exist, so the next free name is "a (3).mp3".
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(FilesUnder(dir_ / "out-rename"), (std::vector<std::string>{"a (2).mp3", "a (3).mp3", "a.mp3"}));
}

// The input is an MP3 that already lies at the exact path the run would write to.
TEST_F(EncodeRun, TheSourceIsNeverItsOwnTarget) {
  const fs::path out = dir_ / "out";
  MakeWav(dir_ / "x.wav", 1.0);
  fs::create_directories(out);
  Tool({"lame", "--quiet", (dir_ / "x.wav").string(), (out / "x.mp3").string()});
  const Bytes source = ReadFileBytes(out / "x.mp3");

  // Overwrite must refuse with status 1 and leave the source's bytes unchanged.
  const Outcome overwrite = Run({"--if-exists=overwrite", (out / "x.mp3").string(), "-o", out.string()});
  EXPECT_EQ(overwrite.status, 1) << overwrite.out;
  EXPECT_NE(overwrite.out.find("is a source of this run"), std::string::npos) << overwrite.out;
  EXPECT_EQ(ReadFileBytes(out / "x.mp3"), source);

  // Rename writes next to the source, under "x (2).mp3", and leaves the source alone.
  const Outcome rename = Run({"--if-exists=rename", (out / "x.mp3").string(), "-o", out.string()});
  EXPECT_EQ(rename.status, 0) << rename.out << rename.err;
  EXPECT_EQ(ReadFileBytes(out / "x.mp3"), source);
  EXPECT_TRUE(DecodeMp3(out / "x (2).mp3"));
}

// Four different failures next to one good file: one good output and four reasons are expected,
// without the failures ending the run early.
TEST_F(EncodeRun, DamagedInputsFailAloneWithTheirReasons) {
  const fs::path in = dir_ / "in";
  MakeWav(in / "good.wav", 1.0);
  // The fixed seed makes the noise, and so the decoder's reaction to it, the same on every run.
  std::mt19937 random(7);
  Bytes noise(20000);
  // The cast keeps the low byte of each 32-bit draw.
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  testsupport::WriteFileBytes(in / "bad.flac", noise);
  Bytes broken = {'R', 'I', 'F', 'F', 1, 2, 3};
  testsupport::WriteFileBytes(in / "broken.wav", broken);
  std::ofstream(dir_ / "readme.txt") << "plain text";

  // readme.txt and gone.wav are named directly. Unlike notes.txt found by walking the tree, a
  // named file that cannot be converted counts as failed.
  const Outcome run = Run({"-j", "2", in.string(), (dir_ / "readme.txt").string(), (dir_ / "gone.wav").string(),
                           "-o", (dir_ / "out").string()});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(FilesUnder(dir_ / "out"), std::vector<std::string>{"good.mp3"});
  ExpectLength(dir_ / "out" / "good.mp3", 44100, 44100, 2);
  // The four failures are bad.flac, broken.wav, readme.txt and gone.wav. For bad.flac only the
  // name is checked, since its reason comes from the decoder.
  EXPECT_NE(run.out.find("1 converted, 0 skipped, 4 failed"), std::string::npos) << run.out;
  for (const char* name : {"bad.flac: ", "broken.wav: the encoder cannot read it as a WAV file",
                           "readme.txt: unsupported format", "gone.wav: cannot read"})
    EXPECT_NE(run.out.find(name), std::string::npos) << name << " not reported in\n" << run.out;
  // The program's own words: no message meant for the desktop's box, no temporary path.
  for (const char* foreign : {"Error!", "halted", kTemporaryPrefix})
    EXPECT_EQ(run.out.find(foreign), std::string::npos) << foreign << " shown in\n" << run.out;
  // Failed files must not leave staging folders behind in the output folder either.
  EXPECT_EQ(Leftovers(dir_ / "out"), std::vector<std::string>{});
}

// A finished MP3 waiting in a staging folder for the rest of its album: it has its
// ID3v2 tag in front, which the program writes only once the file is encoded.
bool AlbumFileWaits(const fs::path& out) {
  // Only folders among the leftovers are searched. The starts-with check on "ID3" tells a finished
  // file, with its front tag, from one still being written.
  for (const std::string& left : Leftovers(out)) {
    if (!fs::is_directory(left)) continue;
    for (const auto& entry : fs::directory_iterator(left))
      if (entry.path().extension() == ".mp3" && ReadText(entry.path()).rfind("ID3", 0) == 0) return true;
  }
  return false;
}

TEST_F(EncodeRun, InterruptLeavesNoTemporaryAndNoPartialMp3) {
  const fs::path in = dir_ / "in";
  // Four 30 s files with different tones, run with two jobs, so that two files are in work at once
  // and the run lasts long enough to be interrupted.
  for (int i = 0; i < 4; ++i) MakeWav(in / ("long" + std::to_string(i) + ".wav"), 30.0, 44100, 2, 300 + 50 * i);
  struct Case {
    const char* what;
    int signal;
    bool wholeGroup;  // Ctrl-C on a terminal reaches every process of the group
    bool album;       // with --replaygain-album, interrupted while a finished MP3 waits for its album
  };
  for (const Case& c : {Case{"Ctrl-C", SIGINT, true, false}, Case{"SIGINT to the parent", SIGINT, false, false},
                        Case{"SIGTERM to the parent", SIGTERM, false, false},
                        Case{"Ctrl-C while an album file waits", SIGINT, true, true}}) {
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    // A local copy, so the hook set below does not stay on the fixture's settings.
    RunSettings settings = settings_;
    bool sawWork = false;
    // Polls every 20 ms for up to 120 s. For ordinary cases it then waits 300 ms more so that
    // encoding is under way; for the album case it signals at once, while the finished file is
    // seen waiting.
    settings.whileRunning = [&](pid_t pid) {
      // Wait until a file is in work (its staging folder exists), or for the album until
      // a finished file waits, then interrupt.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (std::chrono::steady_clock::now() < deadline && !sawWork) {
        sawWork = c.album ? AlbumFileWaits(out) : !Leftovers(out).empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(c.album ? 0 : 300));
      ::kill(c.wholeGroup ? -pid : pid, c.signal);
    };
    std::vector<std::string> arguments = {"-j", "2", in.string(), "-o", out.string()};
    // Put first, ahead of the inputs.
    if (c.album) arguments.insert(arguments.begin(), "--replaygain-album");
    const Outcome run = Encode(arguments, settings);
    EXPECT_TRUE(sawWork) << c.what;
    // For SIGTERM, dying from the signal would give 143, so 130 in every case shows that the
    // program ends itself with that status.
    EXPECT_EQ(run.status, 130) << c.what << ": " << run.out << run.err;
    EXPECT_NE(run.out.find("interrupted"), std::string::npos) << c.what << ": " << run.out;
    // Staging folders in the output and temporaries in TMPDIR must both be gone after an
    // interrupt.
    EXPECT_EQ(Leftovers(out), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(Leftovers(settings_.tmp), std::vector<std::string>{}) << c.what;
    const std::vector<std::string> made = FilesUnder(out);
    // Fewer than four outputs shows the signal came before the run could finish.
    EXPECT_LT(made.size(), 4u) << c.what << ": the run was not interrupted";
    // An album's files move into place together, when its last file is done.
    if (c.album) {
      EXPECT_EQ(made, std::vector<std::string>{}) << c.what;
    }
    // Whatever did land must be complete: 30 x 44100 = 1323000 source frames.
    for (const std::string& file : made) ExpectLength(out / file, 30 * 44100, 44100, 2);
  }
}

// A run killed outright cleans up nothing; the next run removes what it left (its
// process is gone) and nothing of a run that still lives or of unknown origin.
TEST_F(EncodeRun, AKilledRunsTemporariesGoWithTheNextRun) {
  // Two long files with two jobs, so that both staging areas exist at the moment of the kill.
  const fs::path in = dir_ / "in";
  for (int i = 0; i < 2; ++i) MakeWav(in / ("long" + std::to_string(i) + ".wav"), 30.0, 44100, 2, 300 + 50 * i);
  const fs::path out = dir_ / "out";
  RunSettings settings = settings_;
  bool sawWork = false;
  settings.whileRunning = [&](pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline && !sawWork) {
      // Waits until the run has something in both the output folder and TMPDIR, so the kill leaves
      // leftovers in both places.
      sawWork = !Leftovers(out).empty() && !Leftovers(settings_.tmp).empty();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);
  };
  const Outcome killed = Encode({"-j", "2", in.string(), "-o", out.string()}, settings);
  ASSERT_TRUE(sawWork);
  // SIGKILL cannot be caught, so the status is 137 and nothing is cleaned up. The two assertions
  // that follow confirm that there really are leftovers for the next run to remove.
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  ASSERT_FALSE(Leftovers(out).empty()) << "the killed run left nothing to clean";
  ASSERT_FALSE(Leftovers(settings_.tmp).empty()) << "the killed run left nothing to clean";

  // Another run's folder (this test's process is alive) and one without a process number.
  const fs::path live = out / (".velmora-encode-" + std::to_string(::getpid()) + "-abcdef");
  const fs::path unknown = out / ".velmora-encode-abcdef";
  fs::create_directories(live);
  fs::create_directories(unknown);
  // Uses settings_ again, the same TMPDIR the killed run used.
  const Outcome next = Run({"-j", "2", in.string(), "-o", out.string()});
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_EQ(Leftovers(settings_.tmp), std::vector<std::string>{});
  std::vector<std::string> expected = {live.string(), unknown.string()};
  std::vector<std::string> left = Leftovers(out);
  std::sort(left.begin(), left.end());
  std::sort(expected.begin(), expected.end());
  // Only the two planted folders may remain: the killed run's folders went, while a living
  // process's folder and one of unknown origin stay.
  EXPECT_EQ(left, expected);
  fs::remove(live);
  fs::remove(unknown);
  // Both outputs exist once the next run ends, whatever the killed run had left in the output
  // folder.
  EXPECT_EQ(FilesUnder(out), (std::vector<std::string>{"long0.mp3", "long1.mp3"}));
}

// Names are the file system's bytes, whether or not they are valid UTF-8.
TEST_F(EncodeRun, NamesThatAreNotUtf8Convert) {
  const fs::path in = dir_ / "in";
  // Names hold bytes that are not valid UTF-8. On POSIX a filesystem path keeps them unchanged, so
  // the output names must carry the same bytes.
  MakeWav(in / "caf\xE9.wav", 1.0);
  MakeWithFfmpeg(in / "sub" / "x\xFF\xFE.flac", 1.0, 44100, 2);
  const Outcome run = Run({"-r", in.string(), "-o", (dir_ / "out").string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(FilesUnder(dir_ / "out"), (std::vector<std::string>{"caf\xE9.mp3", "sub/x\xFF\xFE.mp3"}));
  ExpectLength(dir_ / "out" / "caf\xE9.mp3", 44100, 44100, 2);
  ExpectLength(dir_ / "out" / "sub" / "x\xFF\xFE.mp3", 44100, 44100, 2);
}

// A tree converted into itself: every subfolder's sources convert, each MP3 beside its
// source; converted again, the MP3s of the first run are not taken as inputs, and every
// file that is not converted has its line.
TEST_F(EncodeRun, ATreeConvertsIntoItself) {
  // Input and output are the same folder, so each MP3 lands beside its source.
  const fs::path in = dir_ / "in";
  MakeWav(in / "a.wav", 0.5);
  MakeWav(in / "rock" / "b.wav", 0.5);
  MakeWithFfmpeg(in / "rock" / "live" / "c.flac", 0.5, 48000, 1);
  const std::vector<std::string> all = {"a.mp3", "a.wav", "rock/b.mp3", "rock/b.wav", "rock/live/c.flac",
                                        "rock/live/c.mp3"};

  const Outcome first = Run({"-r", in.string(), "-o", in.string()});
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  // Three sources converted, and nothing else counted on the first pass.
  EXPECT_NE(first.out.find("3 converted, 0 skipped, 0 failed"), std::string::npos) << first.out;
  EXPECT_EQ(FilesUnder(in), all);
  const Bytes firstC = ReadFileBytes(in / "rock" / "live" / "c.mp3");

  const Outcome again = Run({"-r", "--if-exists=overwrite", in.string(), "-o", in.string()});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  // On the second pass the three sources are converted again and the three MP3s are skipped, each
  // with a line naming it as some source's MP3, instead of being taken as inputs.
  EXPECT_NE(again.out.find("3 converted, 3 skipped, 0 failed"), std::string::npos) << again.out;
  for (const char* mp3 : {"a.mp3", "rock/b.mp3", "rock/live/c.mp3"})
    EXPECT_NE(again.out.find("skipped: " + (in / mp3).string() + ": it is the MP3 of"), std::string::npos)
        << mp3 << " in\n" << again.out;
  EXPECT_EQ(FilesUnder(in), all);
  // Re-encoding the same source gives the same bytes, so the overwritten file equals the first
  // pass's file.
  EXPECT_EQ(ReadFileBytes(in / "rock" / "live" / "c.mp3"), firstC);
  // 0.5 s x 48000 = 24000 frames, mono.
  ExpectLength(in / "rock" / "live" / "c.mp3", 24000, 48000, 1);

  const Outcome kept = Run({"-r", in.string(), "-o", in.string()});
  EXPECT_EQ(kept.status, 0) << kept.out << kept.err;
  // Without overwrite, the three sources are skipped because their targets exist, and the three
  // MP3s are skipped as outputs: 6 skipped in all.
  EXPECT_NE(kept.out.find("0 converted, 6 skipped, 0 failed"), std::string::npos) << kept.out;
  EXPECT_EQ(FilesUnder(in), all);
}

TEST_F(EncodeRun, UnwritableOutputFolderFailsCleanly) {
  MakeWav(dir_ / "in" / "a.wav", 1.0);
  // Root may write anywhere: the read-only case runs the program as nobody.
  const bool root = ::geteuid() == 0;
  // Lets nobody enter the test folder and read the input.
  fs::permissions(dir_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  // nobody must be able to write its temporaries in TMPDIR.
  fs::permissions(settings_.tmp, fs::perms::all, fs::perm_options::add);
  const fs::path readOnly = dir_ / "read-only";
  fs::create_directories(readOnly);
  // Readable and enterable by everyone, but writable by no one.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // A plain file, so "file/sub" cannot be created as a folder.
  std::ofstream(dir_ / "file") << "x";

  struct Case {
    fs::path out;
    bool asNobody;
    std::string message;
  };
  for (const Case& c : {Case{readOnly, root, "cannot write to the output folder"},
                        Case{dir_ / "file" / "sub", false, "cannot create the output folder"}}) {
    RunSettings settings = settings_;
    settings.asNobody = c.asNobody;
    const Outcome run = Encode({(dir_ / "in" / "a.wav").string(), "-o", c.out.string()}, settings);
    EXPECT_EQ(run.status, 1) << c.out << ": " << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The error text goes to stderr, while the summary on stdout counts the single input as
    // failed.
    EXPECT_NE(run.out.find("0 converted, 0 skipped, 1 failed"), std::string::npos) << run.out;
  }
  // Nothing was written into the read-only folder.
  EXPECT_EQ(FilesUnder(readOnly), std::vector<std::string>{});
}

TEST_F(EncodeRun, DryRunListsAndWritesNothing) {
  const fs::path in = dir_ / "in";
  MakeWav(in / "a.wav", 0.5);
  MakeWav(in / "b.wav", 0.5);
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  testsupport::WriteFileBytes(out / "b.mp3", {'o', 'l', 'd'});

  // a.mp3 is missing, so it would be written; b.mp3 exists, so under the default policy it would
  // be skipped. Nothing changes on disk.
  const Outcome run = Run({"--dry-run", in.string(), "-o", out.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("would write: " + (in / "a.wav").string() + " -> " + (out / "a.mp3").string()),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("would skip: " + (in / "b.wav").string()), std::string::npos) << run.out;
  EXPECT_EQ(FilesUnder(out), std::vector<std::string>{"b.mp3"});

  // A dry run does not create a missing output folder.
  const Outcome overwrite = Run({"-n", "--if-exists=overwrite", in.string(), "-o", (dir_ / "missing").string()});
  EXPECT_EQ(overwrite.status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  const Outcome replace = Run({"-n", "--if-exists=overwrite", in.string(), "-o", out.string()});
  // With overwrite, the existing b.mp3 is reported as one that would be replaced, and its old
  // bytes remain.
  EXPECT_NE(replace.out.find("would replace (exists): " + (in / "b.wav").string()), std::string::npos) << replace.out;
  EXPECT_EQ(ReadFileBytes(out / "b.mp3"), (Bytes{'o', 'l', 'd'}));
}

TEST_F(EncodeRun, MissingEncoderLibraryIsReported) {
  MakeWav(dir_ / "a.wav", 0.5);
  // A copy of the program in a fresh folder that holds nothing else. The run must fail with status
  // 1, name libmp3codec.so on stderr and write nothing.
  const fs::path alone = dir_ / "alone" / "bin" / "velmora-encode";
  fs::create_directories(alone.parent_path());
  fs::copy_file(VELMORA_ENCODE_PROGRAM, alone);
  RunSettings settings = settings_;
  settings.program = alone;
  const Outcome run = Encode({(dir_ / "a.wav").string(), "-o", (dir_ / "out").string()}, settings);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("libmp3codec.so"), std::string::npos) << run.err;
  EXPECT_EQ(FilesUnder(dir_ / "out"), std::vector<std::string>{});
}

TEST_F(EncodeRun, UsageErrorsAndHelp) {
  const Outcome none = Run({});
  // Usage errors end with status 2 and a message on stderr; --help ends with 0 and prints the
  // options to stdout.
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no INPUT given"), std::string::npos) << none.err;
  const Outcome genre = Run({"--genre", "Polka Punk", "a.wav", "-o", "out"});
  EXPECT_EQ(genre.status, 2);
  EXPECT_NE(genre.err.find("--genre takes"), std::string::npos) << genre.err;
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--if-exists"), std::string::npos);
}

// The manifest's lines: the text of one string field of each (JSON escapes undone).
std::vector<std::string> ManifestField(const fs::path& manifest, const std::string& field) {
  // Looks for the key with no space after the colon. A line without it gives "<no field>", so that
  // lists read for different fields stay aligned line by line.
  std::vector<std::string> values;
  std::ifstream in(manifest);
  const std::string key = "\"" + field + "\":\"";
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(key);
    if (at == std::string::npos) {
      values.push_back("<no " + field + ">");
      continue;
    }
    std::string value;
    // A backslash is dropped and the character after it kept as it is: "a\"b" gives a"b. The value
    // ends at the first unescaped quote.
    for (size_t i = at + key.size(); i < line.size() && line[i] != '"'; ++i) value += line[i] == '\\' ? line[++i] : line[i];
    values.push_back(value);
  }
  return values;
}

TEST_F(EncodeRun, ThreeSharesAtOnceGiveTheFilesOfOneRun) {
  const fs::path in = dir_ / "collection";
  // Seven inputs spread over four top folders plus one loose file, with different rates, channel
  // counts, lengths and tones, so that albums differ.
  MakeWav(in / "Alpha" / "1 one.wav", 0.6);
  MakeWav(in / "Alpha" / "2 two.wav", 0.4, 44100, 2, 330);
  MakeWav(in / "Beta" / "1.wav", 0.5, 22050, 1);
  MakeWithFfmpeg(in / "Beta" / "2.flac", 0.5, 44100, 2);
  MakeWav(in / "Gamma" / "Live" / "x.wav", 0.5, 44100, 2, 550);
  MakeWav(in / "Delta" / "d.wav", 0.9, 44100, 2, 660);
  MakeWav(in / "loose.wav", 0.5, 44100, 1, 770);
  std::vector<std::string> sources;
  for (const std::string& file : FilesUnder(in)) sources.push_back((in / file).string());

  // One job and album gain for both the single run and the three shards, so their outputs can be
  // compared byte for byte.
  const std::vector<std::string> options = {"-r", "-j", "1", "--replaygain-album", in.string()};
  std::vector<std::string> whole = options;
  whole.insert(whole.end(), {"-o", (dir_ / "whole").string()});
  // The unsharded run is the reference for the shards' output.
  const Outcome one = Run(whole);
  ASSERT_EQ(one.status, 0) << one.out << one.err;

  // Each share its own TMPDIR; each one starts the next while it runs, so all three run
  // at once into the same folder.
  std::vector<RunSettings> settings(3, settings_);
  std::vector<Outcome> shares(3);
  // Share k+1 of 3 writes its own manifest; all three write to the same output folder.
  const auto arguments = [&](int k) {
    std::vector<std::string> a = options;
    a.insert(a.end(), {"--shard", std::to_string(k + 1) + "/3", "--manifest",
                       (dir_ / ("share-" + std::to_string(k + 1) + ".jsonl")).string(), "-o",
                       (dir_ / "shares").string()});
    return a;
  };
  for (int k = 0; k < 3; ++k) {
    // Separate tmp folders, because Encode keeps each run's stdout and stderr files there.
    settings[static_cast<size_t>(k)].tmp = dir_ / ("tmp" + std::to_string(k + 1));
    fs::create_directories(settings[static_cast<size_t>(k)].tmp);
  }
  // Share 1's hook starts share 2, and share 2's hook starts share 3. Each Encode waits for its
  // child only after its hook returns, so share 3 runs while shares 1 and 2 are both still
  // running.
  settings[1].whileRunning = [&](pid_t) { shares[2] = Encode(arguments(2), settings[2]); };
  settings[0].whileRunning = [&](pid_t) { shares[1] = Encode(arguments(1), settings[1]); };
  shares[0] = Encode(arguments(0), settings[0]);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(shares[static_cast<size_t>(k)].status, 0) << "share " << k + 1 << shares[static_cast<size_t>(k)].out
                                                        << shares[static_cast<size_t>(k)].err;
    EXPECT_EQ(Leftovers(settings[static_cast<size_t>(k)].tmp), std::vector<std::string>{});
  }

  const std::vector<std::string> files = FilesUnder(dir_ / "whole");
  ASSERT_EQ(files.size(), sources.size());
  // The shards together must give exactly the files of the single run, with equal bytes.
  EXPECT_EQ(FilesUnder(dir_ / "shares"), files);
  for (const std::string& file : files)
    EXPECT_EQ(ReadFileBytes(dir_ / "shares" / file), ReadFileBytes(dir_ / "whole" / file)) << file;

  // Together the manifests list every file once, all converted with their album gain; a
  // folder stays in one share. (Each file lasts long enough to be measured.)
  std::vector<std::string> listed;
  // Maps each parent folder to the first share that listed it. emplace does not overwrite, so
  // another share listing the same folder fails the check. Loose files have the input folder
  // itself as their parent.
  std::map<std::string, int> shareOfFolder;
  for (int k = 1; k <= 3; ++k) {
    const fs::path manifest = dir_ / ("share-" + std::to_string(k) + ".jsonl");
    const std::vector<std::string> mine = ManifestField(manifest, "source");
    // Each share must have had at least one folder to convert.
    EXPECT_FALSE(mine.empty()) << "share " << k << " got no folder";
    for (const std::string& outcome : ManifestField(manifest, "outcome")) EXPECT_EQ(outcome, "converted") << manifest;
    // Every line of each manifest must carry an album_gain field.
    for (const std::string& gain : ManifestField(manifest, "album_gain")) EXPECT_NE(gain, "<no album_gain>") << manifest;
    for (const std::string& source : mine) {
      listed.push_back(source);
      const auto [it, first] = shareOfFolder.emplace(fs::path(source).parent_path().string(), k);
      EXPECT_EQ(it->second, k) << source << " is in share " << k << ", its folder in share " << it->second;
    }
  }
  std::sort(listed.begin(), listed.end());
  // Both lists are sorted full paths with the same prefix, so equality means every source is
  // listed exactly once; a duplicate would make the lists differ.
  EXPECT_EQ(listed, sources);
}

TEST_F(EncodeRun, ManifestListsFailuresSkipsAndTheRunsTargets) {
  const fs::path in = dir_ / "in";
  MakeWav(in / "good.wav", 0.4);
  testsupport::WriteFileBytes(in / "broken.wav", {'R', 'I', 'F', 'F', 'x'});
  MakeWav(in / "old.wav", 0.4);
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  testsupport::WriteFileBytes(out / "old.mp3", {'o', 'l', 'd'});
  // The name holds a space and quotes, and a manifest already exists there with other content.
  const fs::path manifest = dir_ / "run \"1\".jsonl";
  testsupport::WriteFileBytes(manifest, {'p', 'r', 'e', 'v'});

  const Outcome run = Run({in.string(), (dir_ / "missing.wav").string(), "--manifest", manifest.string(), "-o", out.string()});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const std::vector<std::string> sources = ManifestField(manifest, "source");
  const std::vector<std::string> outcomes = ManifestField(manifest, "outcome");
  const std::vector<std::string> targets = ManifestField(manifest, "target");
  const std::vector<std::string> reasons = ManifestField(manifest, "reason");
  // The four lines are good.wav, broken.wav, old.wav and the missing file given on the command
  // line.
  ASSERT_EQ(sources.size(), 4u) << ReadText(manifest);
  std::map<std::string, std::pair<std::string, std::string>> bySource;
  for (size_t i = 0; i < sources.size(); ++i) {
    bySource[sources[i]] = {outcomes[i], targets[i]};
    // A reason is empty exactly on converted lines, so skipped and failed lines must carry one.
    EXPECT_EQ(outcomes[i] == "converted", reasons[i].empty()) << sources[i] << ": " << reasons[i];
  }
  EXPECT_EQ(bySource[(in / "good.wav").string()], std::make_pair(std::string("converted"), (out / "good.mp3").string()));
  EXPECT_EQ(bySource[(in / "broken.wav").string()].first, "failed");
  EXPECT_EQ(bySource[(in / "old.wav").string()], std::make_pair(std::string("skipped"), (out / "old.mp3").string()));
  // A source that does not exist gets no target.
  EXPECT_EQ(bySource[(dir_ / "missing.wav").string()], std::make_pair(std::string("failed"), std::string()));
  EXPECT_EQ(ReadText(manifest).find("prev"), std::string::npos) << "the old manifest was not replaced";
  // The whole test folder, manifest folder included, holds nothing of the program's own.
  EXPECT_EQ(Leftovers(dir_.path()), std::vector<std::string>{});
}

TEST_F(EncodeRun, UsageErrorsEndTheRunBeforeAnythingIsWritten) {
  const fs::path in = dir_ / "in";
  MakeWav(in / "a.wav", 0.3);
  MakeWav(dir_ / "albums" / "one" / "b.wav", 0.3);
  testsupport::WriteFileBytes(dir_ / "notes.txt", {'h', 'i'});
  const std::string out = (dir_ / "out").string();
  const std::string wav = (in / "a.wav").string();
  const std::string manifest = (dir_ / "m.jsonl").string();
  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  };
  // Some of them name a manifest, which must not appear either.
  const std::vector<Case> cases = {
      {{"--cover", (dir_ / "missing.jpg").string(), "--manifest", manifest, wav}, "--cover"},
      {{"--cover", (dir_ / "notes.txt").string(), wav}, "neither a JPEG nor a PNG"},
      {{"--cover", in.string(), wav}, "--cover"},
      {{"--id3v1-only", "--no-id3v1", wav}, "cannot be combined"},
      {{"--no-id3v1", "--id3v1-only", wav}, "cannot be combined"},
      {{"--vbr-header", "--manifest", manifest, wav}, "--vbr-header needs VBR"},
      {{"--vbr-header", "-V", "2", "--cbr", wav}, "--vbr-header needs VBR"},
      {{(dir_ / "albums").string(), "--manifest", manifest}, "-r converts the files in its folders"},
      {{"-q", "10", wav}, "-q takes a quality from 0 to 9"},
      {{"-V", "-1", wav}, "-V takes a quality from 0 to 9"},
      {{"--shard", "4/3", wav}, "--shard takes K/N"},
      {{"--shard", "0/2", wav}, "--shard takes K/N"},
      {{"--shard", "2", wav}, "--shard takes K/N"},
      {{"--manifest", (dir_ / "no" / "m.jsonl").string(), wav}, "cannot write the manifest"},
      {{"--manifest", in.string(), wav}, "cannot write the manifest"},
  };
  // Taken once, before all cases, so a file left by any case shows as a difference.
  const std::vector<std::string> before = FilesUnder(dir_.path());
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // Every case gets the same -o, which must not be created.
    arguments.insert(arguments.end(), {"-o", out});
    const Outcome run = Run(arguments);
    const std::string what = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, 2) << what << run.out << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << what << ": " << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(FilesUnder(dir_.path()), before) << what;
  }
  // With -r the folder of folders is converted.
  const Outcome walked = Run({"-r", (dir_ / "albums").string(), "-o", out});
  EXPECT_EQ(walked.status, 0) << walked.out << walked.err;
  // With -r the folder inside albums is walked, and its one file lands under one/.
  EXPECT_EQ(FilesUnder(out), std::vector<std::string>{"one/b.mp3"});
}

TEST_F(EncodeRun, VersionAndTheDryRunsSummary) {
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version line is the program's name, the project version and a newline, with nothing else.
  EXPECT_EQ(version.out, std::string("velmora-encode ") + VELMORA_PROJECT_VERSION + "\n");

  const fs::path in = dir_ / "in";
  MakeWav(in / "a.wav", 0.3);
  MakeWav(in / "b.wav", 0.3);
  MakeWav(in / "c.wav", 0.3);
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  testsupport::WriteFileBytes(out / "b.mp3", {'o', 'l', 'd'});
  // a and c would be written, b skipped (b.mp3 exists) and gone.wav failed, so the status is 1.
  const Outcome skip = Run({"-n", in.string(), (dir_ / "gone.wav").string(), "-o", out.string()});
  EXPECT_EQ(skip.status, 1) << skip.out << skip.err;
  EXPECT_NE(skip.out.find("dry run: 2 would be written (0 replacing a file), 1 skipped, 1 failed; nothing was written"),
            std::string::npos) << skip.out;
  const Outcome replace = Run({"-n", "--if-exists=overwrite", in.string(), "-o", out.string()});
  EXPECT_EQ(replace.status, 0) << replace.out << replace.err;
  // With overwrite all three would be written, one of them replacing the existing b.mp3.
  EXPECT_NE(replace.out.find("dry run: 3 would be written (1 replacing a file), 0 skipped, 0 failed"), std::string::npos)
      << replace.out;
  EXPECT_EQ(FilesUnder(out), std::vector<std::string>{"b.mp3"});
}

// lame's quality scale: every value 0..9 reaches the encoder. With VBR a lower value
// (better quality) spends more bits on the same noisy sound.
TEST_F(EncodeRun, QualityTakesTheEncodersWholeScale) {
  // The same three-second tone with noise for every setting, so only the quality setting changes
  // the size.
  const fs::path wav = dir_ / "noise.wav";
  MakeWav(wav, 3.0);
  std::vector<uintmax_t> sizes;
  for (const std::string v : {"0", "2", "4", "6", "8"}) {
    const fs::path out = dir_ / ("v" + v);
    // A wide bit rate range and no ID3v1 tag, so the file size follows the chosen quality alone.
    const Outcome run = Run({"-V", v, "-b", "32", "-B", "320", "--no-id3v1", wav.string(), "-o", out.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    sizes.push_back(fs::file_size(out / "noise.mp3"));
  }
  // Sizes must strictly fall as the value rises. Example: i = 1 compares -V 0 with -V 2.
  for (size_t i = 1; i < sizes.size(); ++i) EXPECT_GT(sizes[i - 1], sizes[i]) << "-V " << 2 * (i - 1) << " against -V " << 2 * i;
  const Outcome q0 = Run({"-q", "0", wav.string(), "-o", (dir_ / "q0").string()});
  EXPECT_EQ(q0.status, 0) << q0.out << q0.err;
  // -q 0 must be accepted and give a complete file: 3 x 44100 = 132300 frames.
  ExpectLength(dir_ / "q0" / "noise.mp3", 3 * 44100, 44100, 2);
}

}  // namespace
}  // namespace velmora::cli

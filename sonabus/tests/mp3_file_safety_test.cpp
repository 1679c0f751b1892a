// DecodeMP3 and the MP3 information functions on the files users really have: the
// destination named like the source, a source that is missing, a full disk, FIFOs and
// devices, ID3v2 tags holding pictures, ID3v1 tags, and the last frames of a stream.
#include <sys/stat.h>

#include <cstdlib>
#include <random>
#include <set>

#include <testsupport/child.h>
#include <testsupport/signals.h>

#include "mp3_test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// A call that refuses its input must come back at once.
constexpr double kPromptSeconds = 1.0;

class Mp3FileSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mp3test::HaveReferenceTools()) GTEST_SKIP() << "lame or mpg123 not installed";
  }
  fs::path Encode(const std::string& name, double seconds = 1.0) {
    const fs::path wav = tmp_ / (name + ".wav");
    const auto frames = static_cast<size_t>(44100 * seconds);
    testsupport::WritePcm16Wav(wav, 44100, 2, testsupport::Tone(440, 44100, 2, frames, 0.5));
    const fs::path mp3 = tmp_ / (name + ".mp3");
    EXPECT_TRUE(mp3test::Lame({"-b", "128"}, wav, mp3));
    fs::remove(wav);
    return mp3;
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp_.path())) names.insert(e.path().filename());
    return names;
  }
  testsupport::TempDir tmp_;
};

TEST_F(Mp3FileSafety, DestinationThatIsTheSourceIsRefusedAndTheSourceKept) {
  const fs::path mp3 = Encode("c");
  const Bytes before = ReadFileBytes(mp3);
  fs::create_symlink(mp3, tmp_ / "link.mp3");
  fs::create_hard_link(mp3, tmp_ / "hard.mp3");
  const fs::path cwd = fs::current_path();
  fs::current_path(tmp_.path());
  const std::vector<std::string> destinations = {
      mp3.string(), "./././c.mp3", "c.mp3", (tmp_.path() / "." / "c.mp3").string(),
      (tmp_ / "link.mp3").string(), (tmp_ / "hard.mp3").string()};
  for (const std::string& destination : destinations) {
    EXPECT_EQ(DecodeMP3(mp3.c_str(), destination.c_str(), nullptr), 0) << destination;
    EXPECT_EQ(ReadFileBytes(mp3), before) << destination << ": the source changed";
  }
  fs::current_path(cwd);
  EXPECT_EQ(Names(), (std::set<std::string>{"c.mp3", "link.mp3", "hard.mp3"}));
}

TEST_F(Mp3FileSafety, SourceThatCannotBeReadLeavesTheDestinationAsItWas) {
  const Bytes old = {'o', 'l', 'd', ' ', 'w', 'a', 'v'};
  WriteFileBytes(tmp_ / "out.wav", old);
  const fs::path folder = tmp_ / "folder.mp3";
  fs::create_directory(folder);
  for (const fs::path& source : {tmp_ / "missing.mp3", folder}) {
    EXPECT_EQ(DecodeMP3(source.c_str(), (tmp_ / "out.wav").c_str(), nullptr), 0) << source;
    EXPECT_EQ(ReadFileBytes(tmp_ / "out.wav"), old) << source;
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"out.wav", "folder.mp3"}));
}

TEST_F(Mp3FileSafety, WriteFailureReturnsZeroAndLeavesTheDestinationByteIdentical) {
  const fs::path mp3 = Encode("long", 3.0);
  const Bytes old(1000, 'o');
  WriteFileBytes(tmp_ / "out.wav", old);
  // The decode needs about 530 kB; the limit lets the header and some frames through.
  const auto outcome = testsupport::RunWithFileSizeLimit(64 * 1024, [&] {
    return DecodeMP3(mp3.c_str(), (tmp_ / "out.wav").c_str(), nullptr) == 0 ? 0 : 1;
  });
  EXPECT_TRUE(outcome.ExitedWith(0)) << "DecodeMP3 reported success after a failed write";
  EXPECT_EQ(ReadFileBytes(tmp_ / "out.wav"), old);
  EXPECT_EQ(Names(), (std::set<std::string>{"long.mp3", "out.wav"})) << "a temporary was left";

  // A device is no destination: refused, and the device is not replaced.
  EXPECT_EQ(DecodeMP3(mp3.c_str(), "/dev/full", nullptr), 0);
  struct stat info {};
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  // With room, the same call succeeds and replaces the old content.
  ASSERT_EQ(DecodeMP3(mp3.c_str(), (tmp_ / "out.wav").c_str(), nullptr), 1);
  const auto wav = testsupport::ReadWav(tmp_ / "out.wav");
  ASSERT_TRUE(wav.has_value());
  EXPECT_GT(wav->data.size(), 500000u);
}

TEST_F(Mp3FileSafety, FifosAndDevicesAreRefusedAtOnce) {
  const fs::path fifo = tmp_ / "pipe.mp3";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Bytes old = {'k', 'e', 'e', 'p'};
  WriteFileBytes(tmp_ / "out.wav", old);
  const fs::path out = tmp_ / "out.wav";
  for (const std::string& source : {fifo.string(), std::string("/dev/zero"), std::string("/dev/urandom")}) {
    const auto outcome = testsupport::RunInChild(
        [&] {
          Mp3FrameInfo info{};
          if (MP3GetInfo(source.c_str(), &info) != 0) return 1;
          if (MP3GetSampleFreq(source.c_str()) != 0) return 2;
          if (MP3GetNumFrames(source.c_str()) != 0) return 3;
          if (DecodeMP3(source.c_str(), out.c_str(), nullptr) != 0) return 4;
          return 0;
        },
        kPromptSeconds);
    EXPECT_TRUE(outcome.finished) << source << ": a call did not return";
    EXPECT_TRUE(outcome.ExitedWith(0)) << source << ": function " << outcome.exitCode << " did not fail";
    EXPECT_EQ(ReadFileBytes(out), old) << source;
  }
}

// An ID3v2 tag of the given version whose picture is full of bytes that pass for frame
// syncs (a JPEG holds many), with a footer when asked.
Bytes Id3v2WithPicture(uint8_t version, bool footer) {
  Bytes picture = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
  std::mt19937 rng(7);
  for (int i = 0; i < 6000; ++i) picture.push_back(static_cast<uint8_t>(rng()));
  for (size_t i = 0; i + 4 < picture.size(); i += 97) {
    // MPEG-2.5 sync with free format, and a valid-looking MPEG-1 header.
    const uint8_t fake[2][4] = {{0xFF, 0xE2, 0x00, 0x00}, {0xFF, 0xFB, 0x50, 0xC4}};
    std::copy(fake[(i / 97) % 2], fake[(i / 97) % 2] + 4, picture.begin() + static_cast<long>(i));
  }
  Bytes body = {'A', 'P', 'I', 'C'};
  const std::string mime = std::string("\0image/jpeg\0", 12) + std::string("\3\0", 2);
  const size_t frameSize = mime.size() + picture.size();
  for (int shift = 21; shift >= 0; shift -= 7) body.push_back(static_cast<uint8_t>((frameSize >> shift) & 0x7F));
  body.push_back(0);
  body.push_back(0);
  body.insert(body.end(), mime.begin(), mime.end());
  body.insert(body.end(), picture.begin(), picture.end());
  Bytes tag = {'I', 'D', '3', version, 0, static_cast<uint8_t>(footer ? 0x10 : 0)};
  for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<uint8_t>((body.size() >> shift) & 0x7F));
  tag.insert(tag.end(), body.begin(), body.end());
  if (footer) {
    tag.insert(tag.end(), {'3', 'D', 'I', version, 0, 0x10});
    tag.insert(tag.end(), tag.begin() + 6, tag.begin() + 10);
  }
  return tag;
}

TEST_F(Mp3FileSafety, TagsBeforeAndAfterTheAudioAreNotAudio) {
  const fs::path plain = Encode("plain");
  const Bytes audio = ReadFileBytes(plain);
  Bytes id3v1 = {'T', 'A', 'G'};
  id3v1.resize(128, 0xFF);  // a title of 0xFF bytes looks like frame syncs
  id3v1[40] = 0xFB;
  const struct {
    const char* name;
    Bytes before;
    Bytes after;
  } cases[] = {
      {"ID3v2.3 with a picture", Id3v2WithPicture(3, false), {}},
      {"ID3v2.4 with a picture and a footer", Id3v2WithPicture(4, true), {}},
      {"two ID3v2 tags", Id3v2WithPicture(3, false), {}},
      {"ID3v1 at the end", {}, id3v1},
      {"ID3v2 and ID3v1", Id3v2WithPicture(3, false), id3v1},
  };
  const auto reference = mp3test::DecodeToWav(plain, tmp_ / "plain.wav");
  ASSERT_TRUE(reference.has_value());
  for (const auto& c : cases) {
    Bytes file = c.before;
    if (std::string(c.name) == "two ID3v2 tags") file.insert(file.end(), c.before.begin(), c.before.end());
    file.insert(file.end(), audio.begin(), audio.end());
    file.insert(file.end(), c.after.begin(), c.after.end());
    const fs::path mp3 = tmp_ / "tagged.mp3";
    WriteFileBytes(mp3, file);
    Mp3FrameInfo info{};
    ASSERT_EQ(MP3GetInfo(mp3.c_str(), &info), 1) << c.name;
    EXPECT_EQ(info.mpegVersion, 1) << c.name;
    EXPECT_EQ(info.bitrateKbps, 128) << c.name;
    EXPECT_EQ(info.channels, 2) << c.name;
    EXPECT_EQ(MP3GetSampleFreq(mp3.c_str()), 44100) << c.name;
    const auto wav = mp3test::DecodeToWav(mp3, tmp_ / "tagged.wav");
    ASSERT_TRUE(wav.has_value()) << c.name;
    EXPECT_EQ(wav->channels, 2) << c.name;
    EXPECT_EQ(wav->sampleRate, 44100u) << c.name;
    EXPECT_EQ(wav->data, reference->data) << c.name << ": the tags changed the decoded audio";
  }
}

// The decoded length is the reference decoder's, for a stream that ends on a whole frame
// and for the conformance stream whose last frames used to be lost.
TEST_F(Mp3FileSafety, DecodedLengthEqualsTheReferenceDecode) {
  std::vector<fs::path> streams = {Encode("short", 0.3), Encode("longer", 2.7)};
  const char* vectors = std::getenv("VELMORA_MP3_VECTORS");
  ASSERT_NE(vectors, nullptr);
  streams.push_back(fs::path(vectors) / "l3-compl.bit");
  for (const fs::path& mp3 : streams) {
    const auto peer = testsupport::DecodeMp3WithMpg123(mp3.string());
    ASSERT_TRUE(peer.has_value()) << mp3;
    const auto ours = mp3test::DecodeToWav(mp3, tmp_ / "ours.wav");
    ASSERT_TRUE(ours.has_value()) << mp3;
    EXPECT_EQ(ours->Samples16().size(), peer->size()) << mp3.filename();
  }
}

}  // namespace

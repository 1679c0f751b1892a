// The WAV file functions on the files users really have: a render into the file it
// reads, missing files, a full disk, neighbours of in-place changes, FIFOs and devices,
// chunks after the data, and odd-sized chunks with and without their pad byte.
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include <testsupport/child.h>
#include <testsupport/signals.h>

#include "render_helpers.h"

using namespace sonabus_test;
using testsupport::Bytes;
using testsupport::ReadFileBytes;
using testsupport::WavSpec;

namespace fs = std::filesystem;

namespace {

// A call that refuses its input must come back at once.
constexpr double kPromptSeconds = 1.0;

// Adds WAV writing and directory listing on top of ChainTest's temporary directory dir_, which
// both helpers operate in.
class WavFileSafety : public ChainTest {
 protected:
  // Writes the samples into dir_ under the given WavSpec (the default spec when none is given) and
  // returns the full path as a string.
  std::string Write(const std::string& name, const std::vector<int16_t>& samples,
                    const WavSpec& spec = {}) {
    const std::string p = (dir_ / name).string();
    testsupport::WriteWav(p, spec, testsupport::ToBytes(samples));
    return p;
  }
  // Lists file names only, without recursing. Tests compare the result to the expected set to
  // catch leftover temporary or partial files.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.insert(e.path().filename());
    return names;
  }
};

// A no-op point sink for DrawWave. Only the fact that the call returns is checked.
void IgnorePoints(void*, const WavePoint*, int32_t) {}

TEST_F(WavFileSafety, RenderIntoTheFileTheChainReadsIsRefused) {
  const std::string x = Write("x.wav", testsupport::Tone(440, 44100, 2, 20000));
  const Bytes before = ReadFileBytes(x);
  // A symbolic link to the same file, so the refusal must see through links and not only compare
  // path strings.
  fs::create_symlink(x, dir_ / "link.wav");
  SonabusHandle wave = Own(WaveFile_Create(), WaveFile_Destroy);
  ASSERT_EQ(WaveFile_LoadFile(wave, x.c_str()), 1);
  SonabusHandle volume = Own(Volume_Create(), Volume_Destroy);
  ASSERT_EQ(Volume_Connect(volume, wave), 1);
  const fs::path cwd = fs::current_path();
  // Moving into dir_ lets the relative "./././x.wav" resolve to x, so path spelling alone must not
  // get past the check.
  fs::current_path(dir_.path());
  for (const std::string& target : {x, std::string("./././x.wav"), (dir_ / "link.wav").string()}) {
    // The target is refused both when x is the chain's own source and when x sits behind a Volume.
    for (SonabusHandle last : {wave, volume}) {
      EXPECT_EQ(WaveStream_Init(last, target.c_str()), 0) << target;
      // Start after a refused Init must also return 0, and must write nothing.
      EXPECT_EQ(WaveStream_Start(nullptr), 0) << target << ": a refused init rendered";
      EXPECT_EQ(ReadFileBytes(x), before) << target;
    }
  }
  // The working directory is restored before the temporary directory can be removed, so later
  // tests in the process do not run inside a deleted folder.
  fs::current_path(cwd);
  // Another file is fine, and once the file is no longer loaded it may be written.
  EXPECT_EQ(Render(volume).size(), 40000u);
  // Reloading from render0.wav leaves x no longer loaded, so x becomes a valid target.
  ASSERT_EQ(WaveFile_LoadFile(wave, (dir_ / "render0.wav").c_str()), 1);
  EXPECT_EQ(WaveStream_Init(wave, x.c_str()), 1);
  EXPECT_EQ(WaveStream_Start(nullptr), 1);
  EXPECT_EQ(ReadFileBytes(x), ReadFileBytes(dir_ / "render0.wav"));
}

TEST_F(WavFileSafety, MissingFilesFailAndCreateNothing) {
  const std::string missing = (dir_ / "missing.wav").string();
  WAVEFORMATEX format{};
  // For a missing file GetWavHeader still returns 1. The failure shows as a zero format tag.
  EXPECT_EQ(GetWavHeader(missing.c_str(), &format), 1);
  EXPECT_EQ(format.wFormatTag, 0);
  EXPECT_EQ(GetWavLengthMS(missing.c_str()), 0);
  EXPECT_EQ(PauseEinfuegen(missing.c_str(), 1), 0);
  EXPECT_EQ(PauseLoeschen(missing.c_str(), 1), 0);
  EXPECT_EQ(WaveGetMaxPeak(missing.c_str(), nullptr), 0);
  EXPECT_EQ(NormalizeWave(missing.c_str(), nullptr), 0);
  EXPECT_EQ(ResizeFile(missing.c_str(), 100), 0);
  // No call may create missing.wav or any other file in dir_.
  EXPECT_TRUE(Names().empty()) << "a failed call left a file behind";
}

// Each in-place operation, under a file-size limit too small for its rewrite.
struct LimitCase {
  // Used in failure messages only.
  const char* name;
  // Wraps each in-place call together with its fixed arguments.
  std::function<int32_t(const char*)> call;
  // The exit code the child must end with, which is the call's failure return.
  int32_t failure;
};

TEST_F(WavFileSafety, WriteFailuresReturnFailureAndLeaveEveryFileByteIdentical) {
  // 3 s of sound: every rewrite needs more than the 256 kB limit.
  std::vector<int16_t> samples = testsupport::Tone(440, 44100, 2, 3 * 44100, 0.3);
  // An odd-length chunk after the data, so every rewrite must also carry a trailing chunk through.
  WavSpec withList;
  withList.chunksAfterData = {{"LIST", Bytes(33, 'i'), std::nullopt}};
  const std::vector<LimitCase> cases = {
      {"NormalizeWave", [](const char* f) { return NormalizeWave(f, nullptr); }, 0},
      {"PauseEinfuegen", [](const char* f) { return PauseEinfuegen(f, 2); }, 0},
      {"PauseLoeschen", [](const char* f) { return PauseLoeschen(f, 1); }, 0},
      {"ResizeFile", [](const char* f) { return ResizeFile(f, 4 << 20); }, 0},
  };
  for (const LimitCase& c : cases) {
    // Written fresh each pass, because the unlimited call below changes it and the pass ends by
    // removing it.
    const std::string p = Write("song.wav", samples, withList);
    // A neighbour whose name extends the target's. It must survive every rewrite byte for byte.
    testsupport::WriteFileBytes(dir_ / "song.wav0", Bytes{'n', 'e', 'x', 't'});
    const Bytes before = ReadFileBytes(p);
    // The data alone is 3 × 44100 × 2 channels × 2 bytes = 529200 bytes, about twice the
    // 262144-byte limit, so any rewrite hits the limit.
    const auto outcome = testsupport::RunWithFileSizeLimit(256 * 1024, [&] { return c.call(p.c_str()); });
    EXPECT_TRUE(outcome.ExitedWith(c.failure)) << c.name << " returned " << outcome.exitCode;
    EXPECT_EQ(ReadFileBytes(p), before) << c.name << ": the file changed";
    EXPECT_EQ(ReadFileBytes(dir_ / "song.wav0"), (Bytes{'n', 'e', 'x', 't'})) << c.name;
    // A failed rewrite may leave no temporary file behind.
    EXPECT_EQ(Names(), (std::set<std::string>{"song.wav", "song.wav0"})) << c.name;
    // Without the limit the same call succeeds: the failure above was the write's.
    EXPECT_EQ(c.call(p.c_str()), 1) << c.name;
    fs::remove(p);
  }

  // The stream writer: a render onto an existing file that fails part way.
  const std::string target = (dir_ / "out.wav").string();
  // An existing target whose contents must outlive a render that fails.
  testsupport::WriteFileBytes(target, Bytes(100, 'o'));
  const std::string source = Write("src.wav", samples);
  // The 64 kB limit is far below the 529200 bytes the render needs, so Start fails part way
  // through.
  const auto outcome = testsupport::RunWithFileSizeLimit(64 * 1024, [&] {
    SonabusHandle wave = WaveFile_Create();
    const int ok = WaveFile_LoadFile(wave, source.c_str()) == 1 &&
                   WaveStream_Init(wave, target.c_str()) == 1;
    const int32_t started = WaveStream_Start(nullptr);
    WaveFile_Destroy(wave);
    // A return of 2 marks a setup failure, which keeps it apart from Start's own result. Only 0
    // passes.
    return ok ? started : 2;
  });
  EXPECT_TRUE(outcome.ExitedWith(0)) << "WaveStream_Start returned " << outcome.exitCode;
  EXPECT_EQ(ReadFileBytes(target), Bytes(100, 'o'));
  // A device is refused at Init, before any rendering starts.
  EXPECT_EQ(WaveStream_Init(Source(samples), "/dev/full"), 0) << "a device is no render target";
}

TEST_F(WavFileSafety, FifosAndDevicesAreRefusedAtOnce) {
  const std::string fifo = (dir_ / "pipe.wav").string();
  // Opening a FIFO for reading blocks until a writer appears, so a call that opens it without
  // checking would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    // Each check runs in a child process with a time limit, so a hang is reported instead of
    // stopping the whole test run.
    const auto outcome = testsupport::RunInChild(
        [&] {
          const char* f = name.c_str();
          WAVEFORMATEX format{};
          // The nonzero preset lets the next check see whether GetWavHeader cleared the tag.
          format.wFormatTag = 7;
          // The return codes 1 to 8 name the check that failed; the assertion below reports that
          // code.
          if (GetWavHeader(f, &format) != 1 || format.wFormatTag != 0) return 1;
          if (GetWavLengthMS(f) != 0) return 2;
          if (PauseEinfuegen(f, 1) != 0) return 3;
          if (PauseLoeschen(f, 1) != 0) return 4;
          if (WaveGetMaxPeak(f, nullptr) != 0) return 5;
          if (NormalizeWave(f, nullptr) != 0) return 6;
          WaveCanvas canvas{nullptr, IgnorePoints};
          // DrawWave's result is not checked; it only has to return in time.
          DrawWave(f, &canvas, 10, 10);
          SonabusHandle w = WaveFile_Create();
          const int32_t loaded = WaveFile_LoadFile(w, f);
          WaveFile_Destroy(w);
          if (loaded != 0) return 7;
          if (ResizeFile(f, 0) != 0) return 8;
          return 0;
        },
        kPromptSeconds);
    EXPECT_TRUE(outcome.finished) << name << ": a call did not return";
    EXPECT_TRUE(outcome.ExitedWith(0)) << name << ": check " << outcome.exitCode << " failed";
  }
  SonabusHandle source = Source(testsupport::Tone(440, 44100, 2, 100));
  const auto outcome = testsupport::RunInChild(
      [&] { return WaveStream_Init(source, fifo.c_str()); }, kPromptSeconds);
  EXPECT_TRUE(outcome.ExitedWith(0)) << "a render into a FIFO was accepted or hung";
}

struct TrailingCase {
  const char* name;
  std::vector<testsupport::Chunk> after;
  // Whether odd-length chunks, the data included, get their pad byte.
  bool pad;
  // 4001 makes the data chunk itself odd, which brings in its pad byte.
  size_t dataBytes;
};

TEST_F(WavFileSafety, ChunksAfterTheDataAreKeptWhenSilenceIsAddedOrRemoved) {
  const std::vector<TrailingCase> cases = {
      {"LIST after data", {{"LIST", Bytes(26, 'L'), std::nullopt}}, true, 4000},
      {"odd LIST with pad", {{"LIST", Bytes(27, 'L'), std::nullopt}}, true, 4000},
      {"two chunks, odd data, padded", {{"LIST", Bytes(9, 'L'), std::nullopt}, {"id3 ", Bytes(12, 'T'), std::nullopt}}, true, 4001},
      {"two chunks, odd data, unpadded", {{"LIST", Bytes(9, 'L'), std::nullopt}, {"id3 ", Bytes(12, 'T'), std::nullopt}}, false, 4001},
  };
  for (const TrailingCase& c : cases) {
    WavSpec spec;
    spec.chunksAfterData = c.after;
    spec.padOddChunks = c.pad;
    Bytes data(c.dataBytes);
    // The pattern changes from byte to byte, so any shift of the data shows in the comparisons.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    const std::string p = (dir_ / "t.wav").string();
    testsupport::WriteWav(p, spec, data);
    const Bytes original = ReadFileBytes(p);

    // One second of silence. The 176400 below is 44100 frames × 4 bytes.
    ASSERT_EQ(PauseEinfuegen(p.c_str(), 1), 1) << c.name;
    // Byte for byte: the header with new sizes, the data, the silence (and a pad byte
    // when the new data is odd), then everything that followed the old data.
    const size_t dataOffset = 44;
    // The old trailing chunks start here: 44 + 4001 + 1 = 4046 when padded, and 4045 when not.
    const size_t tail = dataOffset + data.size() + (c.pad ? data.size() % 2 : 0);
    // Laid out at its final size and filled in place (silence stays zero), rather than
    // grown by inserts, which GCC's -O3 bounds check misreads.
    const size_t silence = 176400 + (data.size() + 176400) % 2;
    const size_t after = original.size() - tail;
    Bytes image(dataOffset + data.size() + silence + after, 0);
    std::copy(original.begin(), original.begin() + dataOffset, image.begin());
    std::copy(data.begin(), data.end(), image.begin() + dataOffset);
    std::copy(original.begin() + static_cast<long>(tail), original.end(),
              image.end() - static_cast<long>(after));
    // The RIFF size counts everything after its first 8 bytes. The data size excludes the pad
    // byte.
    const uint32_t riff = static_cast<uint32_t>(image.size() - 8);
    const uint32_t dataSize = static_cast<uint32_t>(data.size() + 176400);
    std::memcpy(image.data() + 4, &riff, 4);
    std::memcpy(image.data() + 40, &dataSize, 4);
    EXPECT_EQ(ReadFileBytes(p), image) << c.name;
    // An unpadded input comes back padded after the insert, so removing the silence restores the
    // data but not the original bytes.
    if (!c.pad) {
      // Written back with the pad byte a standard file has; the data comes back whole.
      ASSERT_EQ(PauseLoeschen(p.c_str(), 1), 1) << c.name;
      const auto back = testsupport::ReadWav(p);
      ASSERT_TRUE(back.has_value()) << c.name;
      EXPECT_EQ(back->data, data) << c.name;
      continue;
    }
    const auto longer = testsupport::ReadWav(p);
    ASSERT_TRUE(longer.has_value()) << c.name;
    Bytes expected = data;
    expected.resize(data.size() + 176400, 0);
    EXPECT_EQ(longer->data, expected) << c.name << ": the data is not the old data and silence";
    EXPECT_EQ(longer->dataDeclaredSize, expected.size()) << c.name;
    EXPECT_EQ(longer->riffSize + 8, fs::file_size(p)) << c.name;
    // The fmt and data chunks come first, then the trailing chunks in their original order.
    ASSERT_EQ(longer->chunks.size(), 2 + c.after.size()) << c.name;
    for (size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(longer->chunks[2 + i].id, c.after[i].id) << c.name;
      EXPECT_EQ(longer->chunks[2 + i].data, c.after[i].data) << c.name;
    }
    ASSERT_EQ(PauseLoeschen(p.c_str(), 1), 1) << c.name;
    const auto back = testsupport::ReadWav(p);
    ASSERT_TRUE(back.has_value()) << c.name;
    EXPECT_EQ(back->data, data) << c.name;
    EXPECT_EQ(ReadFileBytes(p), original) << c.name << ": adding and removing is no round trip";
    // A second second of silence cannot be removed, because only 4000 data bytes remain.
    EXPECT_EQ(PauseLoeschen(p.c_str(), 1), 0) << c.name << ": more than the data holds";
    fs::remove(p);
  }
}

TEST_F(WavFileSafety, OddChunksBeforeTheDataLoadWithAndWithoutTheirPadByte) {
  const std::vector<int16_t> samples = testsupport::Tone(500, 44100, 2, 3000, 0.4);
  for (const bool pad : {true, false}) {
    WavSpec spec;
    // Both chunks before the data have odd lengths, so the reader must find the data whether or
    // not pad bytes are present.
    spec.chunksBeforeData = {{"note", Bytes(5, 'n'), std::nullopt}, {"LIST", Bytes(11, 'l'), std::nullopt}};
    spec.padOddChunks = pad;
    const std::string p = Write(pad ? "padded.wav" : "unpadded.wav", samples, spec);
    SonabusHandle w = Own(WaveFile_Create(), WaveFile_Destroy);
    ASSERT_EQ(WaveFile_LoadFile(w, p.c_str()), 1) << (pad ? "padded" : "unpadded");
    // The loaded length is 3000 frames, whichever padding was used.
    EXPECT_EQ(WaveFile_GetMaxSamples(w), 3000);
    EXPECT_EQ(Render(w), samples) << (pad ? "padded" : "unpadded");
    EXPECT_EQ(WaveGetMaxPeak(p.c_str(), nullptr), testsupport::PeakAbs(samples));
    WAVEFORMATEX format{};
    ASSERT_EQ(GetWavHeader(p.c_str(), &format), 1);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
  }
}

TEST_F(WavFileSafety, ResizeReportsWhetherTheLengthWasSet) {
  const std::string p = Write("r.wav", testsupport::Tone(440, 44100, 2, 100));
  // The length given is the new file size in bytes, whether that grows the file or shrinks it.
  EXPECT_EQ(ResizeFile(p.c_str(), 1000), 1);
  EXPECT_EQ(fs::file_size(p), 1000u);
  EXPECT_EQ(ResizeFile(p.c_str(), 10), 1);
  EXPECT_EQ(fs::file_size(p), 10u);
  // A directory cannot be resized, and the call reports that with 0.
  EXPECT_EQ(ResizeFile(dir_.path().c_str(), 10), 0) << "a folder";
}

}  // namespace

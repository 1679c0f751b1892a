// The library's file functions on the files users really have: a destination named like
// the source, a missing source, a full disk, FIFOs and devices, WAV files the encoder
// cannot take, odd chunks with their pad byte, the resampler's last samples, and the
// encoding job driven from two threads at once.
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include <testsupport/child.h>
#include <testsupport/signals.h>
#include <testsupport/tools.h>

#include "encode_api.h"
#include "player_library.h"

namespace {

namespace fs = std::filesystem;
using encodetest::Params;
using encodetest::RunJob;
using testsupport::Bytes;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// A call that refuses its input must come back at once.
constexpr double kPromptSeconds = 1.0;

// Every test reaches the encoder and the player only through these two accessors, which hand back
// the shared API objects by reference.
const encodetest::EncodeApi& Encode() { return encodetest::Api(); }
const player_test::PlayerApi& Player() { return player_test::Api(); }

// Builds the test signal: two tones at 440 Hz and 1250 Hz at level 0.4, `frames` frames long at
// the given rate, passed to the WAV writer as two-channel 16-bit samples.
std::vector<int16_t> Sound(uint32_t rate, size_t frames) {
  return testsupport::StereoTones(440, 1250, rate, frames, 0.4);
}

// Lists only the top level of the folder, by file name. A std::set makes the comparison with an
// expected set independent of the order in which the directory is read, so any extra name (a
// temporary, a symlink target, an output that should not exist) shows up as a difference.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
  return names;
}

class FileSafety : public ::testing::Test {
 protected:
  // A non-empty error string means the player API could not be set up, so every test stops here
  // and prints that error rather than failing later on unrelated calls.
  void SetUp() override { ASSERT_TRUE(Player().error.empty()) << Player().error; }
  // Stops any conversion first, then releases the player and the encoding stream, so a test that
  // fails midway does not leave a running job or open stream for the next test.
  void TearDown() override {
    Player().Mp32WAVStop();
    Player().PlayDeInit();
    Encode().MP3DeInitStream();
  }
  // Writes a 16-bit stereo WAV into the test's temporary folder; the default of 20000 frames at
  // 44100 Hz is about 0.45 s of sound.
  fs::path Wav(const std::string& name, size_t frames = 20000, uint32_t rate = 44100) {
    const fs::path p = dir_ / name;
    testsupport::WritePcm16Wav(p, rate, 2, Sound(rate, frames));
    return p;
  }
  // Makes an MP3 by running a full encoding job on a temporary WAV and checking it ends at -1024,
  // the finished status. The intermediate WAV is removed so the folder listings in the tests hold
  // only the files they name. EXPECT rather than ASSERT lets the caller go on with whatever file
  // was made.
  fs::path Mp3(const std::string& name, size_t frames = 44100) {
    const fs::path wav = Wav(name + ".source.wav", frames);
    const fs::path mp3 = dir_ / name;
    EXPECT_EQ(RunJob(wav, mp3, Params(1, 128, 128)).finalStatus, -1024);
    fs::remove(wav);
    return mp3;
  }
  // Waits for the conversion to end.
  static bool ConversionEnded() {
    // Polls up to 3000 times with 5 ms sleeps, so it gives up after about 15 s and returns false
    // instead of hanging the test.
    for (int i = 0; i < 3000; ++i) {
      if (Player().Mp32WAVGetEncodeStatus() == -1024) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The test's own temporary folder, so file names in one test never collide with another's.
  testsupport::TempDir dir_;
};

TEST_F(FileSafety, DestinationThatIsTheSourceIsRefusedAndTheSourceKept) {
  const fs::path wav = Wav("x.wav");
  const fs::path mp3 = Mp3("a.mp3");
  const Bytes wavBytes = ReadFileBytes(wav);
  const Bytes mp3Bytes = ReadFileBytes(mp3);
  // A symlink in the same folder is a third name for the source, alongside its absolute path and a
  // relative path with dot segments.
  fs::create_symlink(wav, dir_ / "link.wav");
  const fs::path cwd = fs::current_path();
  // The relative spellings below only name the source when the working directory is the temporary
  // folder; it is put back at the end, and only EXPECTs come before that step, so it is always
  // reached.
  fs::current_path(dir_.path());
  const Mp3EncodeParams params = Params(1, 128, 128);
  // Each spelling must be refused with 20 by both MP3InitStream and UncookMp3. MP3DeInitStream
  // runs after every init so no stream is left open for the next spelling, and the source must
  // stay byte-identical after each try.
  for (const std::string& target : {wav.string(), std::string("./././x.wav"), std::string("link.wav")}) {
    EXPECT_EQ(Encode().MP3InitStream(wav.c_str(), target.c_str(), &params), 20) << target;
    Encode().MP3DeInitStream();
    EXPECT_EQ(Encode().UncookMp3(wav.c_str(), target.c_str()), 20) << target;
    EXPECT_EQ(ReadFileBytes(wav), wavBytes) << target;
  }
  // The player's destination may carry a "wav:" or "raw:" prefix or none; every form here names
  // the source MP3 itself. Each must be refused with 1103 before a conversion starts, which is why
  // the status still reads -1024.
  for (const std::string& destination :
       {"wav:" + mp3.string(), mp3.string(), std::string("raw:./a.mp3"), std::string("wav:././a.mp3")}) {
    EXPECT_EQ(Player().Mp32WAVStart(mp3.c_str(), destination.c_str()), 1103) << destination;
    EXPECT_EQ(Player().Mp32WAVGetEncodeStatus(), -1024) << destination;
    EXPECT_EQ(ReadFileBytes(mp3), mp3Bytes) << destination;
  }
  fs::current_path(cwd);
  // Only the three names created above may remain: the refused calls made no output and no
  // temporary.
  EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"x.wav", "a.mp3", "link.wav"}));
}

TEST_F(FileSafety, MissingSourceLeavesAnExistingDestinationAsItWas) {
  const Bytes old = {'k', 'e', 'e', 'p'};
  const fs::path target = dir_ / "out.mp3";
  // The existing destination holds four known bytes, so any truncation or overwrite by a failed
  // call is visible.
  WriteFileBytes(target, old);
  const fs::path missing = dir_ / "missing.wav";
  const Mp3EncodeParams params = Params(1, 128, 128);
  // With a missing source, both encoder entry points return 10 and the player returns 1101, and
  // none of them may touch the target or create another file.
  EXPECT_EQ(Encode().MP3InitStream(missing.c_str(), target.c_str(), &params), 10);
  Encode().MP3DeInitStream();
  EXPECT_EQ(Encode().UncookMp3(missing.c_str(), target.c_str()), 10);
  EXPECT_EQ(Player().Mp32WAVStart(missing.c_str(), ("wav:" + target.string()).c_str()), 1101);
  EXPECT_EQ(ReadFileBytes(target), old);
  EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"out.mp3"}));
}

TEST_F(FileSafety, WriteFailuresEndInFailureAndLeaveTheTargetByteIdentical) {
  // The inputs are large enough, a 10 s WAV and a 5 s MP3, that their outputs go well past the 32
  // KiB size cap used below.
  const fs::path wav = Wav("long.wav", 10 * 44100);
  const fs::path mp3 = Mp3("in.mp3", 5 * 44100);
  const Bytes old(500, 'o');
  const fs::path target = dir_ / "out.bin";
  WriteFileBytes(target, old);
  struct Case {
    const char* name;
    // The return value is read back as the outcome's exit code; values other than 0 tell which
    // step misbehaved.
    std::function<int()> run;  // 0 when the call reported the failure
  };
  const std::vector<Case> cases = {
      {"UncookMp3", [&] { return Encode().UncookMp3(wav.c_str(), target.c_str()) == 20 ? 0 : 1; }},
      {"Mp32WAVStart",
       [&] {
         // Returns 2 when the start itself is refused and 3 when the conversion never reaches the
         // finished status within the polling time.
         if (Player().Mp32WAVStart(mp3.c_str(), ("wav:" + target.string()).c_str()) != 0) return 2;
         return ConversionEnded() ? 0 : 3;
       }},
  };
  for (const Case& c : cases) {
    // Each call runs with writes capped at 32 * 1024 = 32768 bytes. It must report the failure,
    // leave the 500-byte target exactly as it was, and leave no extra name in the folder.
    const auto outcome = testsupport::RunWithFileSizeLimit(32 * 1024, c.run);
    EXPECT_TRUE(outcome.ExitedWith(0)) << c.name << ": exit " << outcome.exitCode;
    EXPECT_EQ(ReadFileBytes(target), old) << c.name << ": the target changed";
    EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"long.wav", "in.mp3", "out.bin"}))
        << c.name << ": a temporary was left behind";
  }
  // The encoding job reports the failed write; what it wrote is the caller's to remove.
  const auto outcome = testsupport::RunWithFileSizeLimit(32 * 1024, [&] {
    const auto run = RunJob(wav, dir_ / "job.mp3", Params(1, 128, 128));
    return run.initCode == 0 && run.finalStatus == -512 ? 0 : 1;
  });
  EXPECT_TRUE(outcome.ExitedWith(0)) << "the job did not end as failed";
  // Without the limit the same calls succeed: the failures above were the writes'.
  EXPECT_EQ(RunJob(wav, target, Params(1, 128, 128)).finalStatus, -1024);
  EXPECT_GT(fs::file_size(target), 100000u);
  // With a WAV as its source, UncookMp3 must produce a byte-identical copy.
  EXPECT_EQ(Encode().UncookMp3(wav.c_str(), (dir_ / "copy.wav").c_str()), 0);
  EXPECT_EQ(ReadFileBytes(dir_ / "copy.wav"), ReadFileBytes(wav));
}

TEST_F(FileSafety, FifosAndDevicesAreRefusedAtOnce) {
  const fs::path fifo = dir_ / "pipe.wav";
  // Reading a FIFO with no writer blocks, and /dev/zero and /dev/urandom never end. Each call must
  // therefore refuse these sources without reading them.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path out = dir_ / "out.mp3";
  for (const std::string& source : {fifo.string(), std::string("/dev/zero"), std::string("/dev/urandom")}) {
    // The checks run under RunInChild with the one-second kPromptSeconds limit. outcome.finished
    // being false means some call did not return in time; a non-zero exit code names the first
    // check that returned the wrong code.
    const auto outcome = testsupport::RunInChild(
        [&] {
          WaveFormatInfo info{};
          // The expected refusals are 10 from the encoder entry points, 1101 from the conversion
          // start and 1001 from PlayInit.
          if (Encode().GetWaveInfo(source.c_str(), &info) != 10) return 1;
          const Mp3EncodeParams params = Params(1, 128, 128);
          if (Encode().MP3InitStream(source.c_str(), out.c_str(), &params) != 10) return 2;
          Encode().MP3DeInitStream();
          if (Player().Mp32WAVStart(source.c_str(), ("wav:" + out.string()).c_str()) != 1101) return 3;
          if (Player().PlayInit(source.c_str()) != 1001) return 4;
          if (Encode().UncookMp3(source.c_str(), out.c_str()) != 10) return 5;
          return 0;
        },
        kPromptSeconds);
    EXPECT_TRUE(outcome.finished) << source << ": a call did not return";
    EXPECT_TRUE(outcome.ExitedWith(0)) << source << ": check " << outcome.exitCode << " failed";
  }
  // No refused call may have created the output file.
  EXPECT_FALSE(fs::exists(out));
}

// WAV files the job cannot encode fail at init, with the existing codes, before any
// target exists; an existing target is left as it was.
TEST_F(FileSafety, FilesTheEncoderCannotTakeFailAtInit) {
  // 5000 stereo frames at 44100 Hz, as raw bytes, shared by every case so only the header differs.
  const Bytes pcm = testsupport::ToBytes(Sound(44100, 5000));
  struct Case {
    const char* name;
    testsupport::WavSpec spec;
    int32_t expected;
  };
  testsupport::WavSpec beyond;
  // The header declares three times as many data bytes as the file holds; this case must fail at
  // init with 30.
  beyond.dataDeclaredSize = static_cast<uint32_t>(pcm.size() * 3);
  testsupport::WavSpec rate1;
  // Rates of 1 Hz and 100 Hz must both fail at init with 60.
  rate1.sampleRate = 1;
  testsupport::WavSpec rate100;
  rate100.sampleRate = 100;
  const std::vector<Case> cases = {
      {"data size beyond the file", beyond, 30},
      {"rate 1", rate1, 60},
      {"rate 100", rate100, 60},
  };
  const fs::path target = dir_ / "out.mp3";
  for (const Case& c : cases) {
    const fs::path wav = dir_ / "in.wav";
    testsupport::WriteWav(wav, c.spec, pcm);
    // The target is reset to seven 't' bytes before each case, so a change by any one case is
    // caught in that case.
    WriteFileBytes(target, Bytes(7, 't'));
    const auto run = RunJob(wav, target, Params(1, 128, 128));
    // Checked separately from the exact code so that a file the job wrongly accepted reports the
    // final status it reached.
    EXPECT_NE(run.initCode, 0) << c.name << ": accepted, then ended " << run.finalStatus;
    EXPECT_EQ(run.initCode, c.expected) << c.name;
    EXPECT_EQ(ReadFileBytes(target), Bytes(7, 't')) << c.name;
  }
  // A WAV with a header and no samples is a job that finishes, CBR and VBR alike.
  const fs::path empty = dir_ / "empty.wav";
  // A header with no samples at all; both the plain parameter set and the one with writeVbrHeader
  // set must initialise and reach -1024.
  testsupport::WritePcm16Wav(empty, 44100, 2, {});
  Mp3EncodeParams vbr = Params(1, 96, 256);
  vbr.writeVbrHeader = 1;
  for (const Mp3EncodeParams& params : {Params(1, 128, 128), vbr}) {
    const auto run = RunJob(empty, target, params);
    EXPECT_EQ(run.initCode, 0);
    EXPECT_EQ(run.finalStatus, -1024) << "bitRate " << params.bitRate;
  }
}

TEST_F(FileSafety, EmptyFormatChunkReadsAsZeros) {
  testsupport::WavSpec spec;
  // A format chunk that declares 0 bytes while the file still holds the 16 format bytes after it.
  spec.fmtDeclaredSize = 0;
  Bytes file = testsupport::BuildWav(spec, Bytes(400, 1));
  // The declared size 0 means the 16 format bytes are read as the next chunk header.
  const fs::path wav = dir_ / "fmt0.wav";
  WriteFileBytes(wav, file);
  WaveFormatInfo info;
  // Every byte is filled with 0x5A so the test can tell whether GetWaveInfo wrote the struct. If
  // it reports success, every byte must have been overwritten with zero.
  std::memset(&info, 0x5A, sizeof info);
  const int32_t code = Encode().GetWaveInfo(wav.c_str(), &info);
  // Three outcomes are accepted: success with an all-zero struct, or the codes 70 or 30.
  EXPECT_TRUE(code == 0 || code == 70 || code == 30) << code;
  if (code == 0) {
    const Bytes zeros(sizeof info, 0);
    EXPECT_EQ(std::memcmp(&info, zeros.data(), sizeof info), 0);
  }
}

TEST_F(FileSafety, OddChunkBeforeTheDataWithItsPadByte) {
  for (const bool pad : {true, false}) {
    testsupport::WavSpec spec;
    // A seven-byte chunk named "note" sits between the format and data chunks. With padding on it
    // takes eight bytes on disk and with padding off seven, and the reader must find the data
    // chunk after either layout.
    spec.chunksBeforeData = {{"note", Bytes(7, 'n'), std::nullopt}};
    spec.padOddChunks = pad;
    const fs::path wav = dir_ / "odd.wav";
    testsupport::WriteWav(wav, spec, testsupport::ToBytes(Sound(44100, 10000)));
    WaveFormatInfo info{};
    ASSERT_EQ(Encode().GetWaveInfo(wav.c_str(), &info), 0) << (pad ? "padded" : "unpadded");
    EXPECT_EQ(info.nSamplesPerSec, 44100u);
    const auto run = RunJob(wav, dir_ / "odd.mp3", Params(1, 128, 128));
    ASSERT_EQ(run.initCode, 0) << (pad ? "padded" : "unpadded");
    EXPECT_EQ(run.finalStatus, -1024) << (pad ? "padded" : "unpadded");
    const auto decoded = testsupport::DecodeMp3WithMpg123((dir_ / "odd.mp3").string());
    ASSERT_TRUE(decoded.has_value());
    // 10000 stereo frames are 20000 samples, so a decode of at least that many shows the audio
    // after the odd chunk reached the MP3.
    EXPECT_GE(decoded->size(), 20000u) << "the audio after the odd chunk was encoded";
  }
}

// A resampled source of whole blocks: the resampler's last samples are flushed, so the
// gapless decode has exactly twice the source's frames.
TEST_F(FileSafety, ResampledSourceOfWholeBlocksKeepsItsLastSamples) {
  // The decoded length is measured with the mpg123 tool, so without it the test is skipped rather
  // than failed.
  if (!testsupport::HaveTool("mpg123")) GTEST_SKIP() << "mpg123 not installed";
  // 4 * 16384 / 4 = 16384 frames, a whole number of blocks, and 16384 + 1000 = 17384 frames, which
  // is not.
  for (const size_t frames : {size_t{4 * 16384 / 4}, size_t{4 * 16384 / 4 + 1000}}) {
    // The source is 22050 Hz, and the check expects twice its frames back, so the decode comes out
    // at 44100 Hz.
    const fs::path wav = Wav("low.wav", frames, 22050);
    Mp3EncodeParams params = Params(1, 192, 256);
    params.writeVbrHeader = 1;
    const auto run = RunJob(wav, dir_ / "low.mp3", params);
    ASSERT_EQ(run.finalStatus, -1024);
    const fs::path decoded = dir_ / "low.decoded.wav";
    const auto r = testsupport::RunTool({"mpg123", "-q", "-w", decoded.string(), (dir_ / "low.mp3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = testsupport::ReadWav(decoded);
    ASSERT_TRUE(out.has_value());
    // Decoded data is 16-bit stereo, 4 bytes a frame. For 16384 source frames the check expects
    // 32768 frames, give or take 2.
    const long decodedFrames = static_cast<long>(out->data.size() / 4);
    EXPECT_NEAR(decodedFrames, static_cast<long>(2 * frames), 2) << frames << " source frames";
  }
}

// StartEncoding racing MP3DeInitStream, and two StartEncoding calls at once: every round
// ends in a consistent state without a crash or a race (run under ASan and TSan).
TEST_F(FileSafety, StartAndReleaseFromTwoThreads) {
  // 3 * 4096 = 12288 frames, short enough that a started job can finish within a round.
  const fs::path wav = Wav("race.wav", 3 * 4096);
  const fs::path target = dir_ / "race.mp3";
  const Mp3EncodeParams params = Params(1, 128, 128);
  constexpr int kRounds = 2000;
  for (int round = 0; round < kRounds; ++round) {
    // Every round starts from a freshly initialised stream, which must succeed each time.
    ASSERT_EQ(Encode().MP3InitStream(wav.c_str(), target.c_str(), &params), 0) << round;
    // Both threads spin until go is set, so their calls are issued as close together as the
    // scheduler allows.
    std::atomic<bool> go{false};
    // Odd rounds race two StartEncoding calls; even rounds race StartEncoding against
    // MP3DeInitStream.
    const bool twoStarts = round % 2 == 1;
    std::thread first([&] {
      while (!go) std::this_thread::yield();
      Encode().StartEncoding();
    });
    std::thread second([&] {
      while (!go) std::this_thread::yield();
      if (twoStarts) {
        Encode().StartEncoding();
      } else {
        Encode().MP3DeInitStream();
      }
    });
    go = true;
    first.join();
    second.join();
    const int32_t status = Encode().GetEncodeStatus();
    // After both threads join, the status must be -512, -1024, or a running value from 0 to 400.
    ASSERT_TRUE(status == -512 || status == -1024 || (status >= 0 && status <= 400)) << status;
    Encode().MP3DeInitStream();
    // Once the stream is released, no job may still be running, so only -512 or -1024 is accepted.
    const int32_t end = Encode().GetEncodeStatus();
    ASSERT_TRUE(end == -512 || end == -1024) << "round " << round << ": " << end;
    // A job that finished in this round wrote its whole MP3 ("finished" may also be
    // left from an earlier round, so only a bigger file tells).
    if (fs::exists(target) && fs::file_size(target) > 4000) {
      ASSERT_EQ(end, -1024) << "round " << round << ": a whole MP3 from an unfinished job";
    }
    // The target is removed each round so the size check in the next round only sees that round's
    // output, and only the source may remain.
    fs::remove(target);
    ASSERT_EQ(Names(dir_.path()), std::set<std::string>{"race.wav"}) << "round " << round;
  }
}

}  // namespace

// WAV file utilities on generated files: headers, lengths, silence added and removed,
// peaks, normalising, drawing, level and tempo conversions, ResizeFile.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include <testsupport/signals.h>
#include <testsupport/tools.h>

#include "render_helpers.h"

using namespace sonabus_test;
using testsupport::Bytes;
using testsupport::ReadFileBytes;
using testsupport::WavSpec;
using testsupport::WriteWav;

namespace fs = std::filesystem;

class WavUtilityTest : public ChainTest {
 protected:
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  std::string CdFile(const std::string& name, const std::vector<int16_t>& samples,
                     const WavSpec& spec = {}) {
    const std::string p = Path(name);
    WriteWav(p, spec, testsupport::ToBytes(samples));
    return p;
  }
};

namespace {
int g_calls = 0;
int32_t CountCalls(int32_t) { return ++g_calls, 0; }
int32_t StopAtOnce(int32_t) { return ++g_calls, 1; }
int32_t StopOnThirdCall(int32_t) { return ++g_calls >= 3; }
}  // namespace

// GetWavHeader returns 1 for a file that is not a WAV and for a missing file, and clears the
// record in both cases; it returns 0 only when the output pointer is null. The ADPCM file shows
// that any format chunk is reported field by field, including a cbSize of 32 that matches the 32
// extra bytes, while WaveFile_LoadFile still refuses that format.
TEST_F(WavUtilityTest, GetWavHeaderReportsAnyFormatChunkAndZerosForNonWav) {
  WAVEFORMATEX f;
  // The record is filled with 0x5a first, so an all-zero result proves the function wrote the
  // zeros itself.
  std::memset(&f, 0x5a, sizeof f);
  const std::string mp3 = Path("not.mp3");
  testsupport::WriteFileBytes(mp3, Bytes{0xff, 0xfb, 0x90, 0x64, 0, 0, 0, 0, 1, 2, 3, 4});
  EXPECT_EQ(GetWavHeader(mp3.c_str(), &f), 1);
  const WAVEFORMATEX zero{};
  EXPECT_EQ(std::memcmp(&f, &zero, sizeof f), 0) << "an MP3 file gives an all-zero record";
  EXPECT_EQ(GetWavHeader(Path("missing.wav").c_str(), &f), 1);
  EXPECT_EQ(std::memcmp(&f, &zero, sizeof f), 0);

  WavSpec adpcm;
  adpcm.formatTag = 2;
  adpcm.channels = 1;
  adpcm.sampleRate = 22050;
  adpcm.bitsPerSample = 4;
  adpcm.blockAlign = 256;
  adpcm.avgBytesPerSec = 11155;
  adpcm.writeCbSize = true;
  adpcm.fmtExtra = Bytes(32, 7);
  const std::string a = Path("adpcm.wav");
  WriteWav(a, adpcm, Bytes(2048, 0x11));
  ASSERT_EQ(GetWavHeader(a.c_str(), &f), 1);
  EXPECT_EQ(f.wFormatTag, 2);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  EXPECT_EQ(f.nAvgBytesPerSec, 11155u);
  EXPECT_EQ(f.nBlockAlign, 256);
  EXPECT_EQ(f.wBitsPerSample, 4);
  EXPECT_EQ(f.cbSize, 32);
  SonabusHandle w = Own(WaveFile_Create(), WaveFile_Destroy);
  EXPECT_EQ(WaveFile_LoadFile(w, a.c_str()), 0) << "not CD format";
  EXPECT_EQ(GetWavHeader(a.c_str(), nullptr), 0);
}

// WaveFile_LoadFile accepts other chunks between fmt and data, and an 18-byte format chunk. It
// refuses four layouts: a fmt chunk that does not come straight after WAVE, a declared size that
// runs past the end of the file, a format chunk under 16 bytes, and mono. A file that loads must
// report its 1000 frames and render exactly the written samples.
TEST_F(WavUtilityTest, ChunkLayoutsThatLoadAndThatDoNot) {
  const auto samples = testsupport::Tone(440, 44100, 2, 1000);
  struct Case {
    const char* name;
    WavSpec spec;
    bool loads;
  };
  std::vector<Case> cases;
  cases.push_back({"plain", {}, true});
  WavSpec list;
  list.chunksBeforeData = {{"LIST", Bytes(26, 'x'), std::nullopt}, {"junk", Bytes(8, 0), std::nullopt}};
  cases.push_back({"LIST between fmt and data", list, true});
  WavSpec fmtLate;
  fmtLate.chunksBeforeFmt = {{"LIST", Bytes(10, 'y'), std::nullopt}};
  cases.push_back({"fmt not directly after WAVE", fmtLate, false});
  WavSpec longChunk;
  // The LIST chunk declares 0x7fffffff bytes while only 10 follow, so the walk to the data chunk
  // would leave the file.
  longChunk.chunksBeforeData = {{"LIST", Bytes(10, 'z'), 0x7fffffff}};
  cases.push_back({"chunk size past the end of the file", longChunk, false});
  WavSpec longData;
  // 4000 * 4 = 16000 declared data bytes against the 1000 frames * 4 = 4000 bytes actually
  // written.
  longData.dataDeclaredSize = 4000 * 4;
  cases.push_back({"data size past the end of the file", longData, false});
  WavSpec shortFmt;
  shortFmt.fmtDeclaredSize = 14;
  cases.push_back({"format chunk below 16 bytes", shortFmt, false});
  WavSpec mono;
  mono.channels = 1;
  cases.push_back({"mono", mono, false});
  WavSpec ext;
  ext.writeCbSize = true;
  cases.push_back({"18-byte format chunk", ext, true});
  for (const Case& c : cases) {
    // The file name takes the case's index from the pointer difference, so the plain case becomes
    // layout0.wav, which is reused below for the null-handle call.
    const std::string p = CdFile(std::string("layout") + std::to_string(&c - cases.data()) + ".wav", samples, c.spec);
    SonabusHandle w = Own(WaveFile_Create(), WaveFile_Destroy);
    EXPECT_EQ(WaveFile_LoadFile(w, p.c_str()), c.loads ? 1 : 0) << c.name;
    if (c.loads) {
      EXPECT_EQ(WaveFile_GetMaxSamples(w), 1000) << c.name;
      EXPECT_EQ(Render(w), samples) << c.name;
    }
  }
  SonabusHandle w = Own(WaveFile_Create(), WaveFile_Destroy);
  // An empty or null name and a null handle all give 0, and so does GetMaxSamples on a null
  // handle.
  EXPECT_EQ(WaveFile_LoadFile(w, ""), 0);
  EXPECT_EQ(WaveFile_LoadFile(w, nullptr), 0);
  EXPECT_EQ(WaveFile_LoadFile(nullptr, Path("layout0.wav").c_str()), 0);
  EXPECT_EQ(WaveFile_GetMaxSamples(nullptr), 0);
}

// The length is the whole file size, header included, divided by avgBytesPerSec * 0.001f, and
// truncated. The float 0.001f is slightly above 0.001. So 10584044 bytes / 176.40000x gives
// 60000.25, which truncates to 60000. The exact multiple 10584000 gives 59999.99..., which
// truncates to 59999.
TEST_F(WavUtilityTest, LengthInMillisecondsCountsTheWholeFile) {
  const std::string minute = CdFile("minute.wav", std::vector<int16_t>(2 * 44100 * 60, 1));
  ASSERT_EQ(fs::file_size(minute), 10584044u);
  EXPECT_EQ(GetWavLengthMS(minute.c_str()), 60000);
  const std::string shorter = CdFile("shorter.wav", std::vector<int16_t>(2 * 44100 * 60 - 22, 1));
  ASSERT_EQ(fs::file_size(shorter), 10584000u);
  EXPECT_EQ(GetWavLengthMS(shorter.c_str()), 59999);

  WavSpec noRate;
  noRate.avgBytesPerSec = 0;
  // A byte rate of 0 gives a length of 0, the same as a missing file.
  EXPECT_EQ(GetWavLengthMS(CdFile("norate.wav", {1, 2, 3, 4}, noRate).c_str()), 0);
  EXPECT_EQ(GetWavLengthMS(Path("missing.wav").c_str()), 0);
  WavSpec mono8;
  mono8.channels = 1;
  mono8.bitsPerSample = 8;
  mono8.sampleRate = 8000;
  const std::string other = Path("mono8.wav");
  WriteWav(other, mono8, Bytes(8000 * 3, 0x80));
  // 8000 * 3 data bytes + 44 header bytes = 24044. Dividing by 8000 * 0.001f gives just under
  // 3005.5, so the expected length is 3005.
  EXPECT_EQ(GetWavLengthMS(other.c_str()), static_cast<int32_t>((8000 * 3 + 44) / (8000 * double(0.001f))))
      << "any format with a byte rate has a length";
}

// Adding n seconds appends n * 176400 zero bytes after the existing data. It rewrites the RIFF
// size (file size - 8) and the data size (file size - data offset). Removing the same number of
// seconds restores the exact original bytes, with or without a LIST chunk before data.
TEST_F(WavUtilityTest, PauseAddsAndRemovesWholeSecondsAndFixesBothSizes) {
  const auto samples = testsupport::Noise(3, 2, 30000);
  WavSpec list;
  list.chunksBeforeData = {{"LIST", Bytes(20, 'a'), std::nullopt}};
  for (const WavSpec& spec : {WavSpec{}, list}) {
    const std::string p = CdFile("pause.wav", samples, spec);
    const Bytes original = ReadFileBytes(p);
    // The data chunk is last in both layouts, so its payload starts at the file size minus the
    // sample bytes, and its size field sits 4 bytes before that.
    const uint32_t dataOffset = static_cast<uint32_t>(original.size() - samples.size() * 2);

    ASSERT_EQ(PauseEinfuegen(p.c_str(), 2), 1);
    const Bytes longer = ReadFileBytes(p);
    ASSERT_EQ(longer.size(), original.size() + 352800);
    EXPECT_EQ(testsupport::GetU32(longer.data() + 4), longer.size() - 8);
    EXPECT_EQ(testsupport::GetU32(longer.data() + dataOffset - 4), longer.size() - dataOffset);
    EXPECT_TRUE(std::all_of(longer.begin() + original.size(), longer.end(), [](uint8_t b) { return b == 0; }));

    ASSERT_EQ(PauseLoeschen(p.c_str(), 2), 1);
    EXPECT_EQ(ReadFileBytes(p), original) << "removing 2 s undoes adding them";

    // 30000 frames are 120000 bytes, less than the 176400 bytes of one second, so the removal
    // returns 0.
    EXPECT_EQ(PauseLoeschen(p.c_str(), 1), 0) << "more seconds than the data holds";
    EXPECT_EQ(ReadFileBytes(p), original) << "a refused removal leaves the file";
  }
  const std::string mono = Path("mono.wav");
  testsupport::WritePcm16Wav(mono, 44100, 1, std::vector<int16_t>(100, 5));
  const Bytes monoBytes = ReadFileBytes(mono);
  // On a mono 16-bit file both calls return 0 and leave the bytes as they were.
  EXPECT_EQ(PauseEinfuegen(mono.c_str(), 1), 0);
  EXPECT_EQ(PauseLoeschen(mono.c_str(), 0), 0);
  EXPECT_EQ(ReadFileBytes(mono), monoBytes);
  const std::string p = CdFile("big.wav", samples);
  const Bytes small = ReadFileBytes(p);
  // 30000 seconds * 176400 bytes = 5292000000, more than 4294967295, so the call is refused and
  // the file stays as it was.
  EXPECT_EQ(PauseEinfuegen(p.c_str(), 30000), 0) << "beyond what 32-bit sizes describe";
  EXPECT_EQ(ReadFileBytes(p), small);
  // A missing file gives 0 and is not created.
  EXPECT_EQ(PauseEinfuegen(Path("missing.wav").c_str(), 1), 0);
  EXPECT_FALSE(fs::exists(Path("missing.wav")));
}

// A full-scale sample of -32768 gives a peak of 32768 and ends the scan before the first callback.
// Otherwise the callback runs once per 32768 bytes: 60000 frames * 4 = 240000 bytes gives 7 calls.
// A callback that returns nonzero on its first call makes the function return 50000 instead of a
// peak.
TEST_F(WavUtilityTest, MaxPeakStopsAtFullScaleAndReportsCallbackStops) {
  std::vector<int16_t> first(2 * 50000, 100);
  first[0] = -32768;
  g_calls = 0;
  EXPECT_EQ(WaveGetMaxPeak(CdFile("first.wav", first).c_str(), CountCalls), 32768);
  EXPECT_EQ(g_calls, 0) << "the scan stops after the first sample";

  auto noise = testsupport::Noise(5, 2, 60000, 0.4);
  const int expected = testsupport::PeakAbs(noise);
  const std::string p = CdFile("noise.wav", noise);
  g_calls = 0;
  EXPECT_EQ(WaveGetMaxPeak(p.c_str(), CountCalls), expected);
  EXPECT_EQ(g_calls, static_cast<int>(noise.size() * 2 / 32768)) << "one call per 32768 bytes";
  g_calls = 0;
  EXPECT_EQ(WaveGetMaxPeak(p.c_str(), StopAtOnce), 50000);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(WaveGetMaxPeak(p.c_str(), nullptr), expected);

  // Trailing chunks after the data are not audio.
  WavSpec trailer;
  // If these 0x7f bytes were scanned they would read as 32639. A result of 1000 shows the scan
  // stops at the declared data size.
  trailer.chunksAfterData = {{"LIST", Bytes(64, 0x7f), std::nullopt}};
  EXPECT_EQ(WaveGetMaxPeak(CdFile("trailer.wav", std::vector<int16_t>(400, 1000), trailer).c_str(), nullptr), 1000);
  EXPECT_EQ(WaveGetMaxPeak(Path("missing.wav").c_str(), nullptr), 0);
}

// The file holds 3000 silent frames, one frame (0, 5) that counts as sound, a tone whose peak is
// set to 16000, and 4000 silent frames. Normalising drops only the all-zero frames at both ends
// and rewrites the file with a 44-byte header. It scales each kept sample by the float factor 2047
// / 1000, truncating the result.
TEST_F(WavUtilityTest, NormalizeRaisesThePeakAndTrimsDigitalSilence) {
  std::vector<int16_t> body = testsupport::Tone(1000, 44100, 2, 20000, 0.3);
  body[101] = 16000;
  body[200] = -15000;
  std::vector<int16_t> samples(2 * 3000, 0);
  samples.push_back(0);
  samples.push_back(5);  // not silent: one side is nonzero
  samples.insert(samples.end(), body.begin(), body.end());
  samples.insert(samples.end(), 2 * 4000, 0);
  const std::string p = CdFile("norm.wav", samples);
  ASSERT_EQ(NormalizeWave(p.c_str(), nullptr), 1);
  EXPECT_FALSE(fs::exists(p + "0")) << "temporary file removed";

  const auto wav = testsupport::ReadWav(p);
  ASSERT_TRUE(wav);
  EXPECT_EQ(testsupport::ReadFileBytes(p).size(), 44 + wav->data.size()) << "canonical header";
  const auto out = wav->Samples16();
  std::vector<int16_t> kept(samples.begin() + 2 * 3000, samples.end() - 2 * 4000);
  ASSERT_EQ(out.size(), kept.size()) << "leading and trailing silence removed";
  // 16000 * 2.047 would be exactly 32752, but the expected peak is 32751, so the float factor is
  // just below 2.047 and the product truncates down.
  const double factor = static_cast<float>(2047) / 1000.0f;
  for (size_t i = 0; i < kept.size(); ++i)
    ASSERT_EQ(out[i], static_cast<int16_t>(kept[i] * factor)) << "sample " << i;
  EXPECT_EQ(testsupport::PeakAbs(out), 32751);
}

// A silent file, a file that already reaches 32767, and a scan stopped by the callback all return
// 1 and leave the file byte for byte.
TEST_F(WavUtilityTest, NormalizeLeavesSilentFullScaleAndStoppedFilesAlone) {
  const std::string silent = CdFile("silent.wav", std::vector<int16_t>(2 * 5000, 0));
  std::vector<int16_t> loud = testsupport::Tone(300, 44100, 2, 5000, 0.2);
  loud[4000] = 32767;
  const std::string full = CdFile("full.wav", loud);
  const std::string quiet = CdFile("quiet.wav", testsupport::Tone(300, 44100, 2, 60000, 0.2));
  for (const std::string& p : {silent, full, quiet}) {
    const Bytes before = ReadFileBytes(p);
    g_calls = 0;
    const bool stop = p == quiet;
    EXPECT_EQ(NormalizeWave(p.c_str(), stop ? StopAtOnce : nullptr), 1) << p;
    EXPECT_EQ(ReadFileBytes(p), before) << p << " unchanged";
    EXPECT_FALSE(fs::exists(p + "0"));
  }
  // Stopped during the render (the scan calls 7 times for 60000 frames): unchanged too.
  const Bytes before = ReadFileBytes(quiet);
  // Starting at -6, StopOnThirdCall first returns nonzero on its ninth call. The scan of 60000
  // frames uses 7 calls, which leaves the counter at 1, so the stop comes on the second call
  // during the render.
  g_calls = -6;
  EXPECT_EQ(NormalizeWave(quiet.c_str(), StopOnThirdCall), 1);
  EXPECT_GT(g_calls, 1) << "the render was reached";
  EXPECT_EQ(ReadFileBytes(quiet), before);
  EXPECT_FALSE(fs::exists(quiet + "0"));

  EXPECT_EQ(NormalizeWave(Path("missing.wav").c_str(), nullptr), 0);
  // A neighbour with the name a fixed temporary would take is not touched.
  fs::create_directory(quiet + "0");
  EXPECT_EQ(NormalizeWave(quiet.c_str(), nullptr), 1);
  EXPECT_NE(ReadFileBytes(quiet), before);
  EXPECT_TRUE(fs::is_directory(quiet + "0"));
}

// DrawWave makes one polyline call with width * 16 points. Point i lies in column i / 16 and
// samples frame (int)(i * 0.0625 * perColumn * 4) / 4, where perColumn = 10000 / 37 = 270. For i =
// 17 that is (int)1147.5 / 4 = frame 286. Its average is (-14142 + -286) / 2 = -7214, so y = 100 +
// 22.125, which truncates to 122.
TEST_F(WavUtilityTest, DrawWaveHandsSixteenPointsPerColumnToThePolyline) {
  std::vector<int16_t> samples(2 * 10000);
  for (size_t f = 0; f < 10000; ++f) {
    // The left channel rises from -15000 in steps of 3 and the right falls from 0, so each frame
    // has its own average.
    samples[2 * f] = static_cast<int16_t>(f * 3 - 15000);
    samples[2 * f + 1] = static_cast<int16_t>(-static_cast<int>(f));
  }
  const std::string p = CdFile("draw.wav", samples);
  struct Captured {
    int calls = 0;
    std::vector<WavePoint> points;
  } captured;
  WaveCanvas canvas{&captured, [](void* user, const WavePoint* pts, int32_t n) {
                      auto* c = static_cast<Captured*>(user);
                      ++c->calls;
                      c->points.assign(pts, pts + n);
                    }};
  const int width = 37, height = 201;
  DrawWave(p.c_str(), &canvas, width, height);
  ASSERT_EQ(captured.calls, 1);
  ASSERT_EQ(captured.points.size(), static_cast<size_t>(width * 16));
  const uint32_t perColumn = 10000 / width;
  for (int i = 0; i < width * 16; ++i) {
    const uint64_t frame = static_cast<uint64_t>(i * 0.0625 * perColumn * 4) / 4;
    const int average = (samples[2 * frame] + samples[2 * frame + 1]) / 2;
    ASSERT_EQ(captured.points[i].x, i / 16);
    ASSERT_EQ(captured.points[i].y, static_cast<int32_t>(height / 2 - average * (height / 65536.0))) << i;
  }
  // The capture is cleared so the next three calls can be checked together: width 0, a missing
  // file and a null canvas draw nothing.
  captured = {};
  DrawWave(p.c_str(), &canvas, 0, 100);
  DrawWave(Path("missing.wav").c_str(), &canvas, 10, 100);
  DrawWave(p.c_str(), nullptr, 10, 100);
  EXPECT_EQ(captured.calls, 0) << "nothing is drawn for width 0 or an unreadable file";
}

// The level is 200 * log2(|amplitude| / 32768) tenths of a dB, and never below -3000. Amplitude 1
// gives exactly -3000, and 0 gives the same. INT32_MIN is 2^31, 16 doublings above 32768, so it
// gives 3200. The delay is 60000 / (bpm * multiplier) ms, truncated: 90 * 3 gives 222. A bpm of 0
// gives 0, and so does 65536 * 65536, whose product does not fit in 32 bits.
TEST(LevelAndTempo, Ampl2TenthdBAndBeat2Delay) {
  struct {
    int32_t amplitude, expected;
  } levels[] = {{32768, 0}, {16384, -200}, {-16384, -200}, {1, -3000}, {0, -3000}, {65536, 200},
                {INT32_MIN, 3200}, {1000, static_cast<int32_t>(-200 * std::log10(32.768) / std::log10(2.0))}};
  for (auto c : levels) EXPECT_EQ(Ampl2TenthdB(c.amplitude), c.expected) << c.amplitude;
  struct {
    uint32_t bpm, multiplier;
    int32_t expected;
  } beats[] = {{120, 1, 500}, {120, 2, 250}, {100, 1, 600}, {90, 3, 222}, {0, 4, 0}, {65536, 65536, 0}, {1, 1, 60000}};
  for (auto c : beats) EXPECT_EQ(Beat2Delay(c.bpm, c.multiplier), c.expected) << c.bpm << " x " << c.multiplier;
}

// Resizing to the current size keeps the content, and shrinking cuts the tail. Growing to 6000
// keeps the first 4872 bytes (5000 - 128) and zero-fills the rest. A missing or null name gives 0
// without creating a file.
TEST_F(WavUtilityTest, ResizeFileTruncatesExtendsAndRefusesMissingFiles) {
  const std::string p = Path("tagged.mp3");
  Bytes content(5000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + 1);
  testsupport::WriteFileBytes(p, content);
  ASSERT_EQ(ResizeFile(p.c_str(), 5000), 1);
  EXPECT_EQ(ReadFileBytes(p), content);
  ASSERT_EQ(ResizeFile(p.c_str(), 5000 - 128), 1);
  EXPECT_EQ(ReadFileBytes(p), Bytes(content.begin(), content.end() - 128));
  ASSERT_EQ(ResizeFile(p.c_str(), 6000), 1);
  const Bytes grown = ReadFileBytes(p);
  ASSERT_EQ(grown.size(), 6000u);
  EXPECT_TRUE(std::equal(content.begin(), content.end() - 128, grown.begin()));
  EXPECT_TRUE(std::all_of(grown.begin() + 4872, grown.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(ResizeFile(Path("missing.mp3").c_str(), 10), 0);
  EXPECT_FALSE(fs::exists(Path("missing.mp3")));
  EXPECT_EQ(ResizeFile(nullptr, 10), 0);
  // The read-only check is skipped for root, since root can write a file whatever its mode bits.
  if (geteuid() != 0) {
    chmod(p.c_str(), 0444);
    EXPECT_EQ(ResizeFile(p.c_str(), 10), 0) << "read-only file";
    EXPECT_EQ(ReadFileBytes(p).size(), 6000u);
  }
}

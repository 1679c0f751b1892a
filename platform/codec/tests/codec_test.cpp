/*
 * Tests the codec's format parsing, destination suggestion, stream opening and conversion, using
 * decodes made by the sox and ffmpeg command-line tools as the reference. Load reads a WAV, parses
 * its fmt record with WaveFormat::Parse and keeps any fact chunk's frame count. ConvertInBlocks
 * feeds the data chunk to a Stream with the start, block-align and end flags an encoding caller
 * sets. The format table writes one signal in each sox encoding, then converts it both whole and
 * in blocks, and checks sample counts, agreement with sox's decode and SNR against the signal.
 * Most tests reuse one Stream across several runs and depend on the start flag to reset it.
 */
#include "velmora/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/signals.h"
#include "testsupport/tempdir.h"
#include "testsupport/tools.h"
#include "testsupport/wav.h"

namespace {

using velmora::codec::kConvertBlockAlign;
using velmora::codec::kConvertEnd;
using velmora::codec::kConvertStart;
using velmora::codec::Result;
using velmora::codec::Stream;
using velmora::codec::SuggestConstraints;
using velmora::codec::WaveFormat;
namespace ts = testsupport;

// ConvertInBlocks reads this block size as the whole buffer in one Convert call; a real block of
// zero bytes could never advance, so zero is free for this meaning.
constexpr size_t kWholeFile = 0;

// Holds only what Stream::Open and Convert need: the parsed format, the raw data chunk, and the
// fact frame count. The count stays -1 when the file has no fact chunk, so that case stays
// distinct from a count of zero.
struct LoadedWav {
  WaveFormat format;
  ts::Bytes data;
  int64_t factFrames = -1;
};

// Returns nullopt when the file can't be read as WAV or its fmt record fails to parse. When there
// are several fact chunks, the last one with at least 4 bytes wins; shorter ones are ignored.
std::optional<LoadedWav> Load(const std::filesystem::path& path) {
  const auto wav = ts::ReadWav(path);
  if (!wav) return std::nullopt;
  LoadedWav loaded;
  if (WaveFormat::Parse(wav->fmt.data(), wav->fmt.size(), &loaded.format) != Result::Ok) {
    return std::nullopt;
  }
  loaded.data = wav->data;
  for (const ts::Chunk& chunk : wav->chunks) {
    if (chunk.id == "fact" && chunk.data.size() >= 4) loaded.factFrames = ts::GetU32(chunk.data.data());
  }
  return loaded;
}

// Feeds `data` in blocks of `blockSize` bytes (kWholeFile: one call), the way the
// encoding job does: start on the first, block-align on all, end on the last.
ts::Bytes ConvertInBlocks(Stream& stream, const ts::Bytes& data, size_t blockSize) {
  // For empty data the max with 1 keeps the step nonzero, so n is 0 and offset + n equals the
  // size. The single call then carries both the start and end flags.
  const size_t step = blockSize == kWholeFile ? std::max<size_t>(data.size(), 1) : blockSize;
  ts::Bytes out;
  size_t offset = 0;
  bool first = true;
  // A do-while rather than a while, so even an empty buffer gets one Convert call that starts and
  // ends the stream.
  do {
    // The last block takes the remainder: 1000 bytes in blocks of 333 go as 333, 333, 333 and 1.
    const size_t n = std::min(step, data.size() - offset);
    uint32_t flags = kConvertBlockAlign;
    if (first) flags |= kConvertStart;
    if (offset + n == data.size()) flags |= kConvertEnd;
    const size_t room = stream.DestinationSize(n);
    // The 16 spare bytes filled with 0xEE act as a guard. A write past DestinationSize changes
    // block[room], which the check below catches.
    ts::Bytes block(room + 16, 0xEE);
    size_t produced = 0;
    const Result result = stream.Convert(data.data() + offset, n, flags, block.data(), &produced);
    EXPECT_EQ(result, Result::Ok) << velmora::codec::ResultText(result);
    EXPECT_LE(produced, room) << "more output than DestinationSize promised";
    EXPECT_EQ(block[room], 0xEE) << "wrote past DestinationSize";
    // Only the produced bytes are kept, so neither the guard nor any unused room reaches the
    // result.
    out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(produced));
    offset += n;
    first = false;
  } while (offset < data.size());
  return out;
}

// Decodes to raw little-endian signed 16-bit samples on stdout. The -D option turns off sox's
// dither, so the reference is repeatable.
std::vector<int16_t> SoxDecode(const std::filesystem::path& path) {
  const ts::ToolResult r = ts::RunTool(
      {"sox", "-D", path.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // An odd trailing byte, if any, is dropped by the division.
  std::vector<int16_t> samples(r.out.size() / 2);
  std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
  return samples;
}

// The reference signal: two tones and a little noise, different per channel.
std::vector<int16_t> ReferenceSignal(uint32_t rate, uint16_t channels, size_t frames) {
  // StereoTones always gives two samples per frame, and the loop takes the first `channels` of
  // them, so mono keeps only the left tone and noise. The second tone scales with the rate, e.g.
  // 44100 / 9 = 4900 Hz.
  const std::vector<int16_t> tones = ts::StereoTones(440.0, rate / 9.0, rate, frames, 0.4);
  const std::vector<int16_t> noise = ts::Noise(7, 2, frames, 0.05);
  std::vector<int16_t> out(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    for (uint16_t c = 0; c < channels; ++c) {
      out[i * channels + c] = static_cast<int16_t>(tones[i * 2 + c] + noise[i * 2 + c]);
    }
  }
  return out;
}

// Signal-to-error ratio in dB over the shorter input. Example: reference {1000} and test {990}
// give signal 1e6 and error 100, so 10 * log10(1e4) = 40 dB. The error is floored at 1, so
// identical inputs give a finite value.
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test) {
  double signal = 0, error = 0;
  const size_t n = std::min(reference.size(), test.size());
  for (size_t i = 0; i < n; ++i) {
    signal += double(reference[i]) * reference[i];
    const double d = double(reference[i]) - test[i];
    error += d * d;
  }
  return 10.0 * std::log10(signal / std::max(error, 1.0));
}

TEST(WaveFormatParse, RecordsOfEverySize) {
  ts::Bytes pcm16;  // 16-byte record without cbSize
  // Fields in record order: tag 1, 2 channels, 44100 Hz, 176400 bytes/s (44100 * 4), block align
  // 4, 16 bits.
  ts::PutU16(pcm16, 1); ts::PutU16(pcm16, 2); ts::PutU32(pcm16, 44100);
  ts::PutU32(pcm16, 176400); ts::PutU16(pcm16, 4); ts::PutU16(pcm16, 16);
  WaveFormat f;
  ASSERT_EQ(WaveFormat::Parse(pcm16.data(), pcm16.size(), &f), Result::Ok);
  EXPECT_EQ(f.formatTag, 1); EXPECT_EQ(f.channels, 2); EXPECT_EQ(f.samplesPerSec, 44100u);
  EXPECT_EQ(f.avgBytesPerSec, 176400u); EXPECT_EQ(f.blockAlign, 4); EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_TRUE(f.extra.empty());
  EXPECT_TRUE(f.IsPcm());

  ts::Bytes adpcm = pcm16;  // with cbSize 2 and two extra bytes
  ts::PutU16(adpcm, 2); ts::PutU16(adpcm, 1017);
  ASSERT_EQ(WaveFormat::Parse(adpcm.data(), adpcm.size(), &f), Result::Ok);
  ASSERT_EQ(f.extra.size(), 2u);
  EXPECT_EQ(ts::GetU16(f.extra.data()), 1017);

  EXPECT_EQ(WaveFormat::Parse(pcm16.data(), 15, &f), Result::BadFormat) << "15 bytes";
  // Dropping one byte leaves cbSize at 2 with only one extra byte after it.
  EXPECT_EQ(WaveFormat::Parse(adpcm.data(), adpcm.size() - 1, &f), Result::BadFormat)
      << "cbSize claims more than the body";
  EXPECT_EQ(WaveFormat::Parse(nullptr, 0, &f), Result::BadFormat);
}

// With no constraints Suggest keeps the rate and channel count and picks 16-bit PCM. Block align
// is then 1 channel * 2 bytes = 2, and the byte rate is 22050 * 2 = 44100.
TEST(Suggest, SixteenBitsAtTheSourceRateUnlessConstrained) {
  WaveFormat source = WaveFormat::Pcm(22050, 1, 8);
  WaveFormat d;
  ASSERT_EQ(velmora::codec::Suggest(source, {}, &d), Result::Ok);
  EXPECT_EQ(d.formatTag, 1); EXPECT_EQ(d.bitsPerSample, 16); EXPECT_EQ(d.channels, 1);
  EXPECT_EQ(d.samplesPerSec, 22050u); EXPECT_EQ(d.blockAlign, 2); EXPECT_EQ(d.avgBytesPerSec, 44100u);

  // The constraint overrides the rate, while the channel count still follows the source.
  SuggestConstraints resample;
  resample.bitsPerSample = 16;
  resample.samplesPerSec = 44100;
  ASSERT_EQ(velmora::codec::Suggest(source, resample, &d), Result::Ok);
  EXPECT_EQ(d.samplesPerSec, 44100u); EXPECT_EQ(d.channels, 1); EXPECT_EQ(d.blockAlign, 2);

  WaveFormat six = WaveFormat::Pcm(48000, 6, 16);
  ASSERT_EQ(velmora::codec::Suggest(six, {}, &d), Result::Ok);
  EXPECT_EQ(d.channels, 2) << "more than two channels are mixed down to stereo";

  // An unknown tag gives NotSupported, a malformed source (zero channels) gives BadFormat, and an
  // unsupported requested depth gives NotSupported again, so the two error kinds stay distinct.
  WaveFormat nonsense = source;
  nonsense.formatTag = 0x7A7A;
  EXPECT_EQ(velmora::codec::Suggest(nonsense, {}, &d), Result::NotSupported);
  WaveFormat silent = source;
  silent.channels = 0;
  EXPECT_EQ(velmora::codec::Suggest(silent, {}, &d), Result::BadFormat);
  SuggestConstraints badBits;
  badBits.bitsPerSample = 12;
  EXPECT_EQ(velmora::codec::Suggest(source, badBits, &d), Result::NotSupported);
}

// Each case must make Open return null and report its own Result. `result` starts at Ok and no
// case expects Ok, so an Open that never sets it fails.
TEST(StreamOpen, RefusesWhatItCannotConvert) {
  struct Case {
    const char* what;
    WaveFormat source;
    WaveFormat destination;
    Result expected;
  };
  WaveFormat nonsense = WaveFormat::Pcm(44100, 2, 16);
  nonsense.formatTag = 0x7A7A;
  WaveFormat oddPcm = WaveFormat::Pcm(44100, 2, 16);
  oddPcm.bitsPerSample = 12;
  oddPcm.blockAlign = 3;  // 12 bits in 1.5-byte slots: no decoder
  WaveFormat shortExtensible = WaveFormat::Pcm(44100, 2, 16);
  shortExtensible.formatTag = velmora::codec::kFormatExtensible;
  // Three extra bytes are too few for an extensible record, so this case expects BadFormat rather
  // than NotSupported.
  shortExtensible.extra = {1, 2, 3};
  WaveFormat zeroRate = WaveFormat::Pcm(44100, 2, 16);
  zeroRate.samplesPerSec = 0;
  // Without a block align an ADPCM source can't be cut into codec blocks; the case expects
  // NotSupported.
  WaveFormat imaWithoutBlock = WaveFormat::Pcm(22050, 1, 4);
  imaWithoutBlock.formatTag = 0x11;
  imaWithoutBlock.blockAlign = 0;
  WaveFormat floatDest = WaveFormat::Pcm(44100, 2, 32);
  floatDest.formatTag = 3;
  const WaveFormat cd = WaveFormat::Pcm(44100, 2, 16);
  // The last three cases keep the valid CD-format source and vary only the destination: float,
  // 24-bit and six channels are each refused.
  const Case cases[] = {
      {"nonsense tag", nonsense, cd, Result::NotSupported},
      {"12-bit slots", oddPcm, cd, Result::NotSupported},
      {"short extensible", shortExtensible, cd, Result::BadFormat},
      {"zero rate", zeroRate, cd, Result::BadFormat},
      {"ADPCM without block align", imaWithoutBlock, cd, Result::NotSupported},
      {"float destination", cd, floatDest, Result::NotSupported},
      {"24-bit destination", cd, WaveFormat::Pcm(44100, 2, 24), Result::NotSupported},
      {"six-channel destination", cd, WaveFormat::Pcm(44100, 6, 16), Result::NotSupported},
  };
  for (const Case& c : cases) {
    Result result = Result::Ok;
    EXPECT_EQ(Stream::Open(c.source, c.destination, &result), nullptr) << c.what;
    EXPECT_EQ(result, c.expected) << c.what << ": " << velmora::codec::ResultText(result);
  }
}

// One reference signal in every format sox writes, at several rates and channel
// counts: the conversion equals sox's own decode of the file, whatever the block size.
struct FormatCase {
  const char* name;
  // Arguments placed between the input and output paths in the sox call; they choose the file's
  // encoding.
  std::vector<std::string> soxEncoding;
  // Lossless formats decode sample for sample as sox does; lossy ones agree with sox's
  // decoder to within this many dB (the two decoders round differently).
  double minAgreementDb;
  double minSnrDb;  // against the 16-bit signal the file was made from
  // Limits the case to 8000 Hz mono.
  bool only8kMono;
};
// Sentinel in minAgreementDb that selects the sample-for-sample comparison instead of an SNR
// threshold.
constexpr double kExact = -1;
// FFmpeg's MS ADPCM decoder rounds its predictor differently from sox's and measures
// up to 4 dB below it on noisy material at 44.1/48 kHz.
constexpr double kLossyMarginDb = 6.0;

// Parameterised over FormatCase; the name lambda at the instantiation turns each case's name into
// the test's suffix.
class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, MatchesTheReferenceDecodeForEveryBlockSize) {
  const FormatCase& format = GetParam();
  ts::TempDir dir;
  const uint32_t rates[] = {8000, 11025, 22050, 44100, 48000};
  for (const uint32_t rate : rates) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
      if (format.only8kMono && (rate != 8000 || channels != 1)) continue;
      const std::string label = std::string(format.name) + " " + std::to_string(rate) + " Hz " +
                                std::to_string(channels) + " ch";
      // Half a second plus 37 frames, e.g. 4037 at 8000 Hz and 22087 at 44100 Hz.
      const size_t frames = rate / 2 + 37;
      const std::vector<int16_t> signal = ReferenceSignal(rate, channels, frames);
      const auto refPath = dir / ("ref-" + std::to_string(rate) + "-" + std::to_string(channels) + ".wav");
      const auto srcPath = dir / (std::string(format.name) + "-" + std::to_string(rate) + "-" +
                                  std::to_string(channels) + ".wav");
      ts::WritePcm16Wav(refPath, rate, channels, signal);
      std::vector<std::string> argv = {"sox", "-D", refPath.string()};
      argv.insert(argv.end(), format.soxEncoding.begin(), format.soxEncoding.end());
      argv.push_back(srcPath.string());
      const ts::ToolResult made = ts::RunTool(argv);
      ASSERT_EQ(made.exitCode, 0) << label << ": " << made.err;

      const auto source = Load(srcPath);
      ASSERT_TRUE(source) << label;
      // The expectation is sox's decode of the encoded file, not the original signal, so both
      // sides carry the same codec loss.
      const std::vector<int16_t> expected = SoxDecode(srcPath);
      ASSERT_FALSE(expected.empty()) << label;

      WaveFormat destination;
      // Suggest must keep the rate and channels here, or the output would not line up frame for
      // frame with sox's decode.
      ASSERT_EQ(velmora::codec::Suggest(source->format, {}, &destination), Result::Ok) << label;
      ASSERT_EQ(destination.channels, channels) << label;
      ASSERT_EQ(destination.samplesPerSec, rate) << label;
      Result result = Result::Ok;
      // Passing the fact frame count lets the stream cut the padding of the last codec block. It
      // is -1 when the file has none, and the count check then uses sox's length.
      auto stream = Stream::Open(source->format, destination, &result, source->factFrames);
      ASSERT_NE(stream, nullptr) << label << ": " << velmora::codec::ResultText(result);

      // The whole-file result is the baseline that every block size below must reproduce byte for
      // byte.
      const ts::Bytes whole = ConvertInBlocks(*stream, source->data, kWholeFile);
      const std::vector<int16_t> got = ts::ToSamples(whole);
      // The padding of the last codec block is cut to the fact chunk's frame count.
      const size_t expectedSamples = source->factFrames >= 0
                                         ? static_cast<size_t>(source->factFrames) * channels
                                         : expected.size();
      EXPECT_EQ(got.size(), expectedSamples) << label << ": sample count";
      if (format.minAgreementDb == kExact) {
        const ts::Difference diff = ts::Compare(got, expected);
        EXPECT_EQ(diff.maxAbs, 0) << label << ": first mismatch at sample " << diff.firstMismatch;
      } else {
        EXPECT_GE(SnrDb(expected, got), format.minAgreementDb) << label << ": differs from sox";
        // Our decode may be up to kLossyMarginDb worse than sox's against the original: if sox
        // reaches 20 dB, 14 dB still passes.
        EXPECT_GE(SnrDb(signal, got), SnrDb(signal, expected) - kLossyMarginDb)
            << label << ": noticeably worse than sox's decode";
      }
      EXPECT_GE(SnrDb(signal, got), format.minSnrDb) << label << ": against the signal";

      // The same stream is reused for each size, and only the start flag on the first block resets
      // it. 4093 and 333 are odd, so with an even frame or codec block size the pieces end
      // mid-frame and leftover bytes must carry into the next call.
      for (const size_t block : {size_t{16384}, size_t{4093}, size_t{333}}) {
        const ts::Bytes pieces = ConvertInBlocks(*stream, source->data, block);
        EXPECT_EQ(pieces, whole) << label << ": blocks of " << block << " bytes differ from one call";
      }
    }
  }
}

// Lossless encodings must match sox exactly. ima, msadpcm and gsm must agree with it to 25 dB and
// meet their own floor against the signal.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTable,
    ::testing::Values(
        FormatCase{"u8", {"-e", "unsigned-integer", "-b", "8"}, kExact, 35.0, false},
        FormatCase{"s16", {"-e", "signed-integer", "-b", "16"}, kExact, 90.0, false},
        FormatCase{"s24", {"-e", "signed-integer", "-b", "24"}, kExact, 90.0, false},
        FormatCase{"s32", {"-e", "signed-integer", "-b", "32"}, kExact, 90.0, false},
        FormatCase{"float", {"-e", "floating-point", "-b", "32"}, kExact, 90.0, false},
        FormatCase{"double", {"-e", "floating-point", "-b", "64"}, kExact, 90.0, false},
        FormatCase{"alaw", {"-e", "a-law"}, kExact, 30.0, false},
        FormatCase{"ulaw", {"-e", "u-law"}, kExact, 30.0, false},
        FormatCase{"ima", {"-e", "ima-adpcm"}, 25.0, 15.0, false},
        FormatCase{"msadpcm", {"-e", "ms-adpcm"}, 25.0, 15.0, false},
        FormatCase{"gsm", {"-e", "gsm-full-rate"}, 25.0, 5.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Reports a failure as a non-fatal expectation with its Result text. Callers still ASSERT on null,
// because EXPECT does not stop the test.
std::unique_ptr<Stream> OpenPcm(const WaveFormat& source, const WaveFormat& destination) {
  Result result = Result::Ok;
  auto stream = Stream::Open(source, destination, &result);
  EXPECT_NE(stream, nullptr) << velmora::codec::ResultText(result);
  return stream;
}

// 22050 to 44100 Hz doubles the rate. The image left by a doubler sits at the source rate minus
// the tone, 21050 Hz for a 1000 Hz tone, and must be at least 60 dB below the tone.
TEST(Resampling, UpsamplingKeepsTheToneAndSuppressesImages) {
  constexpr uint32_t kFrom = 22050, kTo = 44100;
  struct Case { double hz; double imageHz; };
  for (const Case c : {Case{1000.0, kFrom - 1000.0}, Case{5000.0, kFrom - 5000.0}}) {
    // kFrom frames make the tone one second long at amplitude 0.5.
    const std::vector<int16_t> tone = ts::Tone(c.hz, kFrom, 1, kFrom, 0.5);
    auto stream = OpenPcm(WaveFormat::Pcm(kFrom, 1, 16), WaveFormat::Pcm(kTo, 1, 16));
    ASSERT_NE(stream, nullptr);
    const ts::Bytes whole = ConvertInBlocks(*stream, ts::ToBytes(tone), kWholeFile);
    const std::vector<int16_t> out = ts::ToSamples(whole);
    // Allows two samples either side of exactly twice the input length.
    EXPECT_NEAR(static_cast<double>(out.size()), 2.0 * tone.size(), 2.0) << c.hz << " Hz";
    // Skip the filter's settling at both ends.
    const std::vector<int16_t> middle(out.begin() + 2000, out.end() - 2000);
    // Frequency must be within 0.2%, i.e. 2 Hz at 1000 Hz or 10 Hz at 5000 Hz.
    EXPECT_NEAR(ts::EstimateFrequency(middle, 1, 0, kTo), c.hz, c.hz * 0.002) << c.hz << " Hz";
    const double level = ts::ToneAmplitude(middle, 1, 0, kTo, c.hz);
    EXPECT_NEAR(ts::ToDecibels(level / 0.5), 0.0, 0.2) << c.hz << " Hz: level changed";
    const double image = ts::ToneAmplitude(middle, 1, 0, kTo, c.imageHz);
    EXPECT_LT(ts::ToDecibels(image / level), -60.0) << "image of " << c.hz << " Hz";
    for (const size_t block : {size_t{16384}, size_t{999}}) {
      EXPECT_EQ(ConvertInBlocks(*stream, ts::ToBytes(tone), block), whole)
          << c.hz << " Hz in blocks of " << block;
    }
  }
}

TEST(Destination, EightBitMonoFromSixteenBitStereo) {
  // Left carries a constant, right its negative half: the mono mix is their average.
  constexpr size_t kFrames = 1000;
  std::vector<int16_t> stereo(kFrames * 2);
  for (size_t i = 0; i < kFrames; ++i) {
    stereo[i * 2] = 12800;
    stereo[i * 2 + 1] = -6400;
  }
  auto stream = OpenPcm(WaveFormat::Pcm(44100, 2, 16), WaveFormat::Pcm(44100, 1, 8));
  ASSERT_NE(stream, nullptr);
  // 1000 stereo 16-bit frames are exactly 4000 bytes, so this is a single call.
  const ts::Bytes out = ConvertInBlocks(*stream, ts::ToBytes(stereo), 4000);
  // One byte per 8-bit mono frame.
  ASSERT_EQ(out.size(), kFrames);
  // (12800 - 6400) / 2 = 3200 -> 3200 / 256 = 12.5 above the unsigned midpoint 128.
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_NEAR(out[i], 128 + 12.5, 1.0) << "frame " << i;
  }
}

TEST(Destination, ChannelsAreSpreadToStereo) {
  const std::vector<int16_t> mono = ts::Tone(440, 8000, 1, 800, 0.25);
  auto stream = OpenPcm(WaveFormat::Pcm(8000, 1, 16), WaveFormat::Pcm(8000, 2, 16));
  ASSERT_NE(stream, nullptr);
  // Blocks of 100 bytes are 50 mono frames, so the 800 frames take 16 calls, each with the
  // block-align flag.
  const std::vector<int16_t> out = ts::ToSamples(ConvertInBlocks(*stream, ts::ToBytes(mono), 100));
  ASSERT_EQ(out.size(), mono.size() * 2);
  for (size_t i = 0; i < mono.size(); ++i) {
    ASSERT_EQ(out[i * 2], out[i * 2 + 1]) << "frame " << i;
    ASSERT_NEAR(out[i * 2], mono[i], 1) << "frame " << i;
  }
}

TEST(Convert, StartFlagBeginsAFreshStream) {
  // A stream converted twice, the second time after a half-fed first run, gives the same
  // output: the start flag drops carried bytes and the resampler's history.
  const std::vector<int16_t> tone = ts::Tone(300, 11025, 1, 5000, 0.5);
  const ts::Bytes data = ts::ToBytes(tone);
  auto stream = OpenPcm(WaveFormat::Pcm(11025, 1, 16), WaveFormat::Pcm(44100, 1, 16));
  ASSERT_NE(stream, nullptr);
  const ts::Bytes first = ConvertInBlocks(*stream, data, kWholeFile);
  // 1001 bytes are 500 samples and one odd byte, so the aborted run leaves a carried byte as well
  // as resampler history.
  ts::Bytes scratch(stream->DestinationSize(1001));
  size_t produced = 0;
  // No end flag, so the stream is left mid-run before the next start.
  ASSERT_EQ(stream->Convert(data.data(), 1001, kConvertStart | kConvertBlockAlign,
                            scratch.data(), &produced),
            Result::Ok);
  EXPECT_EQ(ConvertInBlocks(*stream, data, 2048), first);
}

TEST(Convert, EmptyAndDamagedDataFailCleanly) {
  // IMA ADPCM, MS ADPCM and MPEG audio records with random data: no crash, no
  // overrun, and an empty end call produces nothing.
  WaveFormat ima = WaveFormat::Pcm(22050, 2, 4);
  ima.formatTag = 0x11;
  ima.blockAlign = 1024;
  ima.extra = {0xF9, 0x03};  // 1017 samples per block
  WaveFormat ms = WaveFormat::Pcm(22050, 1, 4);
  ms.formatTag = 0x02;
  ms.blockAlign = 512;
  ms.extra = {0xF4, 0x03, 0x07, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0xFF,
              0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x40, 0x00, 0xF0, 0x00, 0x00, 0x00,
              0xCC, 0x01, 0x30, 0xFF, 0x88, 0x01, 0x18, 0xFF};
  WaveFormat mpeg = WaveFormat::Pcm(44100, 2, 0);
  mpeg.formatTag = 0x55;
  mpeg.blockAlign = 1;
  // 20000 samples of noise, 40000 bytes, handed to each decoder as codec data.
  const std::vector<int16_t> noise = ts::Noise(99, 1, 20000, 1.0);
  const ts::Bytes garbage = ts::ToBytes(noise);
  for (const WaveFormat& format : {ima, ms, mpeg}) {
    WaveFormat destination;
    ASSERT_EQ(velmora::codec::Suggest(format, {}, &destination), Result::Ok) << format.formatTag;
    Result result = Result::Ok;
    auto stream = Stream::Open(format, destination, &result);
    ASSERT_NE(stream, nullptr) << format.formatTag << ": " << velmora::codec::ResultText(result);
    // `produced` starts at 1, so a call that never writes it fails the zero check.
    size_t produced = 1;
    // The extra byte keeps the buffer non-empty, so Convert gets real storage even if
    // DestinationSize(0) is zero.
    ts::Bytes out(stream->DestinationSize(0) + 1);
    EXPECT_EQ(stream->Convert(nullptr, 0, kConvertStart | kConvertEnd, out.data(), &produced),
              Result::Ok);
    EXPECT_EQ(produced, 0u) << format.formatTag << ": output from nothing";
    for (const size_t block : {size_t{16384}, size_t{777}}) {
      size_t offset = 0;
      bool first = true;
      while (offset < garbage.size()) {
        const size_t n = std::min(block, garbage.size() - offset);
        uint32_t flags = kConvertBlockAlign | (first ? kConvertStart : 0u) |
                         (offset + n == garbage.size() ? kConvertEnd : 0u);
        // Sized to exactly DestinationSize(n), so the EXPECT_LE below flags any report larger than
        // the buffer.
        out.assign(stream->DestinationSize(n), 0);
        const Result r = stream->Convert(garbage.data() + offset, n, flags, out.data(), &produced);
        // Damaged input may fail with ConvertError, but no other failing Result is accepted.
        EXPECT_TRUE(r == Result::Ok || r == Result::ConvertError) << velmora::codec::ResultText(r);
        EXPECT_LE(produced, out.size());
        offset += n;
        first = false;
      }
    }
  }
}

TEST(Convert, MpegAudioInsideWav) {
  if (!ts::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  ts::TempDir dir;
  const std::vector<int16_t> tone = ts::Tone(1000, 44100, 2, 44100, 0.5);
  ts::WritePcm16Wav(dir / "tone.wav", 44100, 2, tone);
  // ffmpeg puts MP3 data in a WAV container, which gives the tag 0x55 asserted below.
  const ts::ToolResult made = ts::RunTool({"ffmpeg", "-v", "error", "-y", "-i",
                                           (dir / "tone.wav").string(), "-c:a", "libmp3lame",
                                           "-b:a", "128k", "-f", "wav",
                                           (dir / "mp3.wav").string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto source = Load(dir / "mp3.wav");
  ASSERT_TRUE(source);
  ASSERT_EQ(source->format.formatTag, 0x55);
  WaveFormat destination;
  ASSERT_EQ(velmora::codec::Suggest(source->format, {}, &destination), Result::Ok);
  auto stream = Stream::Open(source->format, destination);
  ASSERT_NE(stream, nullptr);
  const ts::Bytes whole = ConvertInBlocks(*stream, source->data, kWholeFile);
  const std::vector<int16_t> out = ts::ToSamples(whole);
  // The decoder adds its delay and the encoder's padding: about one second still.
  EXPECT_NEAR(static_cast<double>(out.size()) / 2, 44100.0, 3000.0);
  ASSERT_GT(out.size(), 20000u);
  // Dropping 10000 samples, 5000 stereo frames, at each end skips the delay and padding before
  // measuring.
  const std::vector<int16_t> middle(out.begin() + 10000, out.end() - 10000);
  EXPECT_NEAR(ts::EstimateFrequency(middle, 2, 0, 44100), 1000.0, 2.0);
  // Measures channel 1, the right side, against the 0.5 amplitude to within 0.5 dB.
  EXPECT_NEAR(ts::ToDecibels(ts::ToneAmplitude(middle, 2, 1, 44100, 1000.0) / 0.5), 0.0, 0.5);
  for (const size_t block : {size_t{16384}, size_t{417}}) {
    EXPECT_EQ(ConvertInBlocks(*stream, source->data, block), whole) << "blocks of " << block;
  }
}

TEST(Convert, SurroundIsMixedDownToStereo) {
  // Six channels (sox writes them as WAVE_FORMAT_EXTENSIBLE with a 5.1 mask); the tone
  // is in front left only, so it lands on the left side and nowhere else.
  ts::TempDir dir;
  constexpr uint32_t kRate = 48000;
  constexpr size_t kFrames = kRate / 2;
  const std::vector<int16_t> tone = ts::Tone(440, kRate, 1, kFrames, 0.5);
  std::vector<int16_t> six(kFrames * 6, 0);
  // Only channel 0, front left, carries the tone; the other five stay silent.
  for (size_t i = 0; i < kFrames; ++i) six[i * 6] = tone[i];
  ts::WritePcm16Wav(dir / "six-plain.wav", kRate, 6, six);
  const ts::ToolResult made = ts::RunTool(
      {"sox", "-D", (dir / "six-plain.wav").string(), "-b", "24", (dir / "six.wav").string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto source = Load(dir / "six.wav");
  ASSERT_TRUE(source);
  ASSERT_EQ(source->format.formatTag, velmora::codec::kFormatExtensible);
  WaveFormat destination;
  ASSERT_EQ(velmora::codec::Suggest(source->format, {}, &destination), Result::Ok);
  ASSERT_EQ(destination.channels, 2);
  auto stream = Stream::Open(source->format, destination);
  ASSERT_NE(stream, nullptr);
  const ts::Bytes whole = ConvertInBlocks(*stream, source->data, kWholeFile);
  const std::vector<int16_t> out = ts::ToSamples(whole);
  ASSERT_EQ(out.size(), kFrames * 2);
  const double left = ts::ToneAmplitude(out, 2, 0, kRate, 440);
  const double right = ts::ToneAmplitude(out, 2, 1, kRate, 440);
  // -12 dB leaves room for the downmix to attenuate front left without failing.
  EXPECT_GT(ts::ToDecibels(left / 0.5), -12.0) << "front left lost in the mix";
  EXPECT_LT(ts::ToDecibels(right / 0.5), -60.0) << "front left leaked to the right";
  // One block size is enough to check that the downmix keeps no state across calls that changes
  // the output.
  EXPECT_EQ(ConvertInBlocks(*stream, source->data, 16384), whole);
}

}  // namespace

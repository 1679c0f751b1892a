// The input stream on the virtual device: what it records, in which buffers, and what
// a reset hands back.
#include <gtest/gtest.h>

#include <testsupport/signals.h>
#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "audio_test_support.h"

namespace {

using namespace audiotest;
using velmora::audio::InputStream;
using velmora::audio::PcmFormat;
using velmora::audio::Result;

class VirtualInput : public ::testing::Test {
 protected:
  std::unique_ptr<AudioEnvironment> Use(const std::string& inPath, const std::string& speed) {
    return std::make_unique<AudioEnvironment>(std::map<std::string, std::string>{
        {"VELMORA_AUDIO", "virtual"}, {"VELMORA_AUDIO_IN", inPath}, {"VELMORA_AUDIO_SPEED", speed}});
  }
  std::unique_ptr<InputStream> Open(const PcmFormat& format, HandBacks& handBacks,
                                    Result* result = nullptr) {
    return InputStream::Open(velmora::audio::kDefaultDevice, format,
                             [&handBacks](Buffer* b) { handBacks.Note(b); }, result);
  }
  testsupport::TempDir dir;
};

// Full buffers carry the file's sound in order, then silence once the file ends.
TEST_F(VirtualInput, RecordsTheGivenFileInOrder) {
  const auto samples = testsupport::Noise(5, 2, 30000, 0.6);
  testsupport::WritePcm16Wav(dir / "in.wav", 44100, 2, samples);
  auto env = Use((dir / "in.wav").string(), "50");
  const std::vector<uint8_t> expected = testsupport::ToBytes(samples);
  constexpr size_t kBuffers = 10;
  constexpr uint32_t kBytes = 16384;  // 10 buffers hold 163840 bytes, more than the file's 120000
  BufferSet buffers(std::vector<std::vector<uint8_t>>(kBuffers, std::vector<uint8_t>(kBytes, 0xEE)));
  HandBacks handBacks;
  auto stream = Open({44100, 2, 16}, handBacks);
  ASSERT_TRUE(stream);
  for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(handBacks.Count(), 0u) << "recorded before Start";
  ASSERT_EQ(stream->Start(), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(kBuffers));
  EXPECT_EQ(handBacks.Order(), Iota(kBuffers));
  for (uint32_t recorded : handBacks.Recorded()) EXPECT_EQ(recorded, kBytes);

  std::vector<uint8_t> got;
  for (const auto& m : buffers.memory) got.insert(got.end(), m.begin(), m.end());
  ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()))
      << "the recording differs from the file";
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(expected.size()), got.end(),
                          [](uint8_t b) { return b == 0; }))
      << "after the file's end the input should be silent";
}

// The file's sound comes in the stream's format: channels and sample size converted.
TEST_F(VirtualInput, ConvertsTheFileToTheStreamFormat) {
  std::vector<uint8_t> eightBit;
  for (int i = 0; i < 4000; ++i) eightBit.push_back(static_cast<uint8_t>(i * 7));
  testsupport::WritePcm8Wav(dir / "in8.wav", 8000, 1, eightBit);
  auto env = Use((dir / "in8.wav").string(), "50");
  BufferSet buffers({std::vector<uint8_t>(4 * 1000)});
  HandBacks handBacks;
  auto stream = Open({8000, 2, 16}, handBacks);
  ASSERT_TRUE(stream);
  ASSERT_EQ(stream->Queue(&buffers.headers[0]), Result::Ok);
  ASSERT_EQ(stream->Start(), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(1));
  const std::vector<int16_t> got = testsupport::ToSamples(buffers.memory[0]);
  for (size_t f = 0; f < 1000; ++f) {
    const int16_t expected = static_cast<int16_t>((eightBit[f] - 128) * 256);
    ASSERT_EQ(got[2 * f], expected) << "left of frame " << f;
    ASSERT_EQ(got[2 * f + 1], expected) << "right of frame " << f;
  }
}

// Reset stops recording: the buffer being filled comes back with what it holds, the
// others come back empty, all before Reset returns.
TEST_F(VirtualInput, ResetHandsBackAShortLastBuffer) {
  const auto samples = testsupport::Noise(9, 2, 2 * 44100, 0.5);
  testsupport::WritePcm16Wav(dir / "in.wav", 44100, 2, samples);
  auto env = Use((dir / "in.wav").string(), "1");
  const std::vector<uint8_t> expected = testsupport::ToBytes(samples);
  constexpr uint32_t kBytes = 4 * 22050;  // 0.5 s
  BufferSet buffers(std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(kBytes)));
  HandBacks handBacks;
  auto stream = Open({44100, 2, 16}, handBacks);
  ASSERT_TRUE(stream);
  for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
  ASSERT_EQ(stream->Start(), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(1, 5s));
  std::this_thread::sleep_for(100ms);  // the second buffer is part filled
  stream->Reset();
  ASSERT_EQ(handBacks.Order(), Iota(4)) << "reset returned before handing every buffer back";
  const std::vector<uint32_t> recorded = handBacks.Recorded();
  EXPECT_EQ(recorded[0], kBytes);
  EXPECT_GT(recorded[1], 0u);
  EXPECT_LT(recorded[1], kBytes) << "the buffer being filled should come back short";
  EXPECT_EQ(recorded[1] % 4, 0u) << "a short buffer ends on a whole frame";
  EXPECT_EQ(recorded[2], 0u);
  EXPECT_EQ(recorded[3], 0u);
  EXPECT_TRUE(std::equal(buffers.memory[0].begin(), buffers.memory[0].end(), expected.begin()));
  EXPECT_TRUE(std::equal(buffers.memory[1].begin(), buffers.memory[1].begin() + recorded[1],
                         expected.begin() + kBytes));

  // Reset stopped the recording: a new buffer waits for the next Start, and the input
  // goes on where it stopped.
  BufferSet more({std::vector<uint8_t>(4 * 441)});
  ASSERT_EQ(stream->Queue(&more.headers[0]), Result::Ok);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(handBacks.Count(), 4u) << "recording went on after the reset";
  ASSERT_EQ(stream->Start(), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(5));
  const size_t resume = kBytes + recorded[1];
  EXPECT_TRUE(std::equal(more.memory[0].begin(), more.memory[0].end(),
                         expected.begin() + static_cast<std::ptrdiff_t>(resume)));
}

// Without VELMORA_AUDIO_IN the input is a 1 kHz tone; the recording peak meter sees it.
TEST_F(VirtualInput, DefaultsToAToneThatThePeakMeterSees) {
  auto env = Use("", "50");
  auto mixer = velmora::audio::Mixer::Open(0);
  ASSERT_TRUE(mixer);
  uint32_t left = 0, right = 0;
  mixer->RecordingPeak(&left, &right);  // clears what earlier tests left
  BufferSet buffers({std::vector<uint8_t>(2 * 22050)});
  HandBacks handBacks;
  auto stream = Open({22050, 1, 16}, handBacks);
  ASSERT_TRUE(stream);
  ASSERT_EQ(stream->Queue(&buffers.headers[0]), Result::Ok);
  ASSERT_EQ(stream->Start(), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(1));
  const std::vector<int16_t> got = testsupport::ToSamples(buffers.memory[0]);
  EXPECT_NEAR(testsupport::EstimateFrequency(got, 1, 0, 22050), 1000.0, 5.0);
  EXPECT_NEAR(testsupport::ToneAmplitude(got, 1, 0, 22050, 1000.0), 0.5, 0.02);
  mixer->RecordingPeak(&left, &right);
  EXPECT_NEAR(left, 16384u, 200u);
  EXPECT_EQ(left, right);
  mixer->RecordingPeak(&left, &right);
  EXPECT_EQ(left, 0u) << "reading the peak should clear it";
}

// An input file that cannot be recorded fails the open instead of recording nothing.
TEST_F(VirtualInput, UnreadableInputFileFailsTheOpen) {
  testsupport::WriteFileBytes(dir / "text.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
  testsupport::WavSpec float32;
  float32.formatTag = 3;
  float32.bitsPerSample = 32;
  testsupport::WriteWav(dir / "float.wav", float32, std::vector<uint8_t>(800));
  for (const char* name : {"missing.wav", "text.wav", "float.wav"}) {
    auto env = Use((dir / name).string(), "1");
    HandBacks handBacks;
    Result result = Result::Ok;
    EXPECT_EQ(Open({44100, 2, 16}, handBacks, &result), nullptr) << name;
    EXPECT_EQ(result, Result::DeviceError) << name;
  }
}

}  // namespace

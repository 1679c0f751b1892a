// Device lists, names, refused opens and the mixer of each back end selection.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include "audio_test_support.h"

namespace {

using namespace audiotest;
namespace audio = velmora::audio;
using audio::Mixer;
using audio::PcmFormat;
using audio::Result;

// With VELMORA_AUDIO set to virtual, the back end shows exactly one output, one input and one
// mixer, each at index 0.
TEST(VirtualDevices, OneOutputOneInputOneMixerNamedVirtual) {
  AudioEnvironment env(Settings{{"VELMORA_AUDIO", "virtual"}});
  EXPECT_EQ(audio::OutputDeviceCount(), 1);
  EXPECT_EQ(audio::InputDeviceCount(), 1);
  EXPECT_EQ(audio::OutputDeviceName(0), "Virtual");
  // kDefaultDevice names the same device that index 0 names.
  EXPECT_EQ(audio::OutputDeviceName(audio::kDefaultDevice), "Virtual");
  EXPECT_EQ(audio::InputDeviceName(0), "Virtual");
  // An index past the end or below zero gives an empty name rather than a failure. Mixer names and
  // mixer opens below behave the same way.
  EXPECT_EQ(audio::OutputDeviceName(1), "");
  EXPECT_EQ(audio::InputDeviceName(-7), "");
  EXPECT_EQ(Mixer::DeviceCount(), 1);
  EXPECT_EQ(Mixer::DeviceName(0), "Virtual");
  EXPECT_EQ(Mixer::DeviceName(1), "");
  EXPECT_EQ(Mixer::Open(1), nullptr);
  // OpenForOutput turns an output device index into that device's mixer. The default output and
  // output 0 both reach the "Virtual" mixer, and output 1 reaches none.
  auto ofOutput = Mixer::OpenForOutput(audio::kDefaultDevice);
  ASSERT_TRUE(ofOutput);
  EXPECT_EQ(ofOutput->Name(), "Virtual");
  EXPECT_TRUE(Mixer::OpenForOutput(0));
  EXPECT_EQ(Mixer::OpenForOutput(1), nullptr);
}

// Its settings alone select the virtual device.
TEST(VirtualDevices, SpeedSettingAloneSelectsIt) {
  // There is no VELMORA_AUDIO entry here: the speed setting alone is enough to choose the virtual
  // device.
  AudioEnvironment env(Settings{{"VELMORA_AUDIO_SPEED", "4"}});
  EXPECT_EQ(audio::OutputDeviceName(0), "Virtual");
}

// Each refused open returns null and reports its reason through the Result pointer, for output and
// input alike.
TEST(VirtualDevices, RefusedOpensSayWhy) {
  AudioEnvironment env(Settings{{"VELMORA_AUDIO", "virtual"}});
  struct Case {
    int device;
    PcmFormat format;
    Result expected;
  };
  // These cases show the accepted formats: 1 and 2 channels pass while 0 and 3 fail, 8 and 16 bits
  // pass while 24 fails, and a rate of 0 fails. A bad index (1 or -2) gives NoDevice.
  const Case cases[] = {
      {1, {44100, 2, 16}, Result::NoDevice},   {-2, {44100, 2, 16}, Result::NoDevice},
      {0, {44100, 3, 16}, Result::BadFormat},  {0, {44100, 0, 16}, Result::BadFormat},
      {0, {44100, 2, 24}, Result::BadFormat},  {0, {0, 2, 16}, Result::BadFormat},
      {0, {8000, 1, 8}, Result::Ok},           {audio::kDefaultDevice, {96000, 2, 16}, Result::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("device " + std::to_string(c.device) + " channels " +
                 std::to_string(c.format.channels) + " bits " +
                 std::to_string(c.format.bitsPerSample));
    // Both results start at DeviceError, which no case expects. An open that never wrote its
    // result would therefore fail the comparisons.
    Result out = Result::DeviceError, in = Result::DeviceError;
    auto output = audio::OutputStream::Open(c.device, c.format, nullptr, &out);
    auto input = audio::InputStream::Open(c.device, c.format, nullptr, &in);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(in, c.expected);
    // A stream comes back exactly when the result is Ok.
    EXPECT_EQ(output != nullptr, c.expected == Result::Ok);
    EXPECT_EQ(input != nullptr, c.expected == Result::Ok);
    if (output) {
      EXPECT_EQ(output->Format().channels, c.format.channels);
    }
  }
  // The two reasons must have different texts so a caller can tell them apart.
  EXPECT_STRNE(audio::ResultText(Result::NoDevice), audio::ResultText(Result::BadFormat));
}

TEST(VirtualDevices, NullBuffersAreRefused) {
  AudioEnvironment env(Settings{{"VELMORA_AUDIO", "virtual"}});
  // A default-constructed PcmFormat must open on the virtual device, or the buffer checks below
  // could not run.
  auto output = audio::OutputStream::Open(0, {}, nullptr);
  auto input = audio::InputStream::Open(0, {}, nullptr);
  ASSERT_TRUE(output && input);
  // A buffer with a byte count but no data pointer is refused, just as a null Buffer pointer is.
  audio::Buffer noData;
  noData.bytes = 16;
  EXPECT_NE(output->Queue(nullptr), Result::Ok);
  EXPECT_NE(output->Queue(&noData), Result::Ok);
  EXPECT_NE(input->Queue(nullptr), Result::Ok);
  EXPECT_NE(input->Queue(&noData), Result::Ok);
}

// The mixer's settings belong to the card: they outlive the Mixer object, and they
// change nothing in the sound.
TEST(VirtualDevices, MixerKeepsMasterAndWaveVolume) {
  AudioEnvironment env(Settings{{"VELMORA_AUDIO", "virtual"}});
  {
    // This mixer lives only inside the block. Its settings must still hold for the second Open
    // below.
    auto mixer = Mixer::Open(0);
    ASSERT_TRUE(mixer);
    EXPECT_EQ(mixer->Name(), "Virtual");
    mixer->SetMasterVolume(12345);
    // 70000 is above kMaxVolume. The read-back below expects it to be clamped to kMaxVolume.
    mixer->SetWaveVolume(70000);
  }
  auto mixer = Mixer::Open(0);
  ASSERT_TRUE(mixer);
  EXPECT_EQ(mixer->MasterVolume(), 12345u);
  EXPECT_EQ(mixer->WaveVolume(), audio::kMaxVolume);
  // Master comes first in Lines(), and its value is the same state that MasterVolume reads, as the
  // change at the end shows.
  const std::vector<Mixer::Line> lines = mixer->Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].name, "Master");
  EXPECT_EQ(lines[0].value, 12345u);
  mixer->SetMasterVolume(audio::kMaxVolume);
  EXPECT_EQ(mixer->Lines()[0].value, audio::kMaxVolume);
}

TEST(NoDevices, NoneSelectedMeansNoDevicesAndCleanFailures) {
  // "none" turns the back end off: counts are zero, names are empty, mixers are null, and every
  // stream open fails with NoDevice.
  AudioEnvironment env(Settings{{"VELMORA_AUDIO", "none"}});
  EXPECT_EQ(audio::OutputDeviceCount(), 0);
  EXPECT_EQ(audio::InputDeviceCount(), 0);
  EXPECT_EQ(audio::OutputDeviceName(audio::kDefaultDevice), "");
  EXPECT_EQ(Mixer::DeviceCount(), 0);
  EXPECT_EQ(Mixer::Open(0), nullptr);
  EXPECT_EQ(Mixer::OpenForOutput(audio::kDefaultDevice), nullptr);
  // result starts at Ok, so the check below proves that Open wrote NoDevice itself.
  Result result = Result::Ok;
  EXPECT_EQ(audio::OutputStream::Open(audio::kDefaultDevice, {}, nullptr, &result), nullptr);
  EXPECT_EQ(result, Result::NoDevice);
  result = Result::Ok;
  EXPECT_EQ(audio::InputStream::Open(0, {}, nullptr, &result), nullptr);
  EXPECT_EQ(result, Result::NoDevice);
}

// Starting from -1, snd_card_next finds the first card and leaves -1 when there is none. A zero
// return with a nonnegative index therefore means a card exists.
bool MachineHasACard() {
  int card = -1;
  return snd_card_next(&card) == 0 && card >= 0;
}

// Without a card and without the virtual settings: no devices, and every open fails
// quickly with a reason, ALSA's "default" included.
TEST(NoDevices, AlsaWithoutACardFailsCleanly) {
  // The test only has meaning on a machine with no sound card, so it skips everywhere else.
  if (MachineHasACard()) GTEST_SKIP() << "this machine has a sound card";
  // Empty settings leave the ALSA back end in use.
  AudioEnvironment env(Settings{});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(audio::OutputDeviceCount(), 0);
  EXPECT_EQ(audio::InputDeviceCount(), 0);
  EXPECT_EQ(audio::OutputDeviceName(0), "");
  EXPECT_EQ(audio::InputDeviceName(audio::kDefaultDevice), "");
  EXPECT_EQ(Mixer::DeviceCount(), 0);
  EXPECT_EQ(Mixer::DeviceName(0), "");
  EXPECT_EQ(Mixer::Open(0), nullptr);
  EXPECT_EQ(Mixer::OpenForOutput(audio::kDefaultDevice), nullptr);
  EXPECT_EQ(Mixer::OpenForOutput(0), nullptr);
  // kDefaultDevice is the path that the header comment ties to ALSA's "default"; 0 is a first
  // index and 3 is one further out.
  for (int device : {audio::kDefaultDevice, 0, 3}) {
    SCOPED_TRACE("device " + std::to_string(device));
    // The results start at Ok, so each failure must write a reason of its own.
    Result out = Result::Ok, in = Result::Ok;
    EXPECT_EQ(audio::OutputStream::Open(device, {}, nullptr, &out), nullptr);
    EXPECT_EQ(audio::InputStream::Open(device, {}, nullptr, &in), nullptr);
    EXPECT_NE(out, Result::Ok);
    EXPECT_NE(in, Result::Ok);
  }
  // None of the calls above may print anything to stderr.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a machine without a card should stay quiet";
}

}  // namespace

// The output stream on the virtual device: order, hand-backs, position, the recorded
// WAV file, pause, reset, volume and the real-time clock.
#include <gtest/gtest.h>

#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "audio_test_support.h"

namespace {

using namespace audiotest;
using velmora::audio::OutputStream;
using velmora::audio::PcmFormat;
using velmora::audio::Result;

using Clock = std::chrono::steady_clock;

// Each test gets its own temporary directory, and Use points the virtual device's recording at
// played.wav inside it.
class VirtualOutput : public ::testing::Test {
 protected:
  // The environment comes back on the heap so the test decides how long the settings apply. speed
  // is the clock factor, where "1" means real time.
  std::unique_ptr<AudioEnvironment> Use(const std::string& speed) {
    return std::make_unique<AudioEnvironment>(std::map<std::string, std::string>{
        {"VELMORA_AUDIO", "virtual"},
        {"VELMORA_AUDIO_OUT", (dir / "played.wav").string()},
        {"VELMORA_AUDIO_SPEED", speed}});
  }
  // Open always uses the default device and sends every hand-back to handBacks. A non-Ok result is
  // reported with its text, but the stream, possibly null, still goes back for the caller's
  // ASSERT.
  std::unique_ptr<OutputStream> Open(const PcmFormat& format, HandBacks& handBacks) {
    Result result = Result::DeviceError;
    auto stream = OutputStream::Open(velmora::audio::kDefaultDevice, format,
                                     [&handBacks](Buffer* b) { handBacks.Note(b); }, &result);
    EXPECT_EQ(result, Result::Ok) << velmora::audio::ResultText(result);
    return stream;
  }
  // A missing or unreadable file fails the test and yields an empty WavFile, so the checks that
  // follow fail instead of reading nothing.
  testsupport::WavFile Played() {
    auto wav = testsupport::ReadWav(dir / "played.wav");
    EXPECT_TRUE(wav.has_value()) << "no readable played.wav";
    return wav.value_or(testsupport::WavFile{});
  }

  testsupport::TempDir dir;
};

// The name labels each instance, both through PrintTo and through the name generator below.
struct FormatCase {
  PcmFormat format;
  const char* name;
};
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class VirtualOutputFormats : public VirtualOutput,
                             public ::testing::WithParamInterface<FormatCase> {};

// Buffers of many sizes (one empty) come back in order, once each, after their last
// frame sounded; the WAV file then holds exactly the queued bytes.
TEST_P(VirtualOutputFormats, PlaysEveryBufferOnceInOrderAndRecordsItExactly) {
  const PcmFormat format = GetParam().format;
  auto env = Use("40");
  // For example, 44100/2/16 gives 4 bytes per frame and 8000/1/8 gives 1, so every buffer holds
  // whole frames.
  const uint32_t frame = format.BytesPerFrame();
  // The sizes are in frames and include a 0: the empty buffer must still come back in its turn.
  const std::vector<uint32_t> frames = {1, 441, 4410, 0, 7, 2000, 13, 8820, 1, 3000, 512, 9};
  std::vector<std::vector<uint8_t>> contents;
  for (size_t i = 0; i < frames.size(); ++i) {
    // The seed i + 1 gives each buffer its own bytes, so a swapped or repeated buffer shows up in
    // the WAV comparison.
    contents.push_back(RandomBytes(frames[i] * frame, static_cast<uint32_t>(i + 1)));
  }
  BufferSet buffers(contents);
  HandBacks handBacks;
  std::vector<uint64_t> positionAtHandBack(frames.size());
  std::vector<uint64_t> endFrame(frames.size());
  uint64_t total = 0;
  // endFrame[i] is the running total up to and including buffer i. For the first sizes 1, 441,
  // 4410, 0 it is 1, 442, 4852, 4852.
  for (size_t i = 0; i < frames.size(); ++i) endFrame[i] = total += frames[i];

  // stream is declared before Open so the callback can capture it by reference. Callbacks only
  // follow Queue calls, and by then stream is set.
  std::unique_ptr<OutputStream> stream;
  Result result;
  stream = OutputStream::Open(
      velmora::audio::kDefaultDevice, format,
      [&](Buffer* b) {
        // The position at hand-back must already count all of this buffer's frames. A buffer
        // therefore comes back only after it has sounded.
        positionAtHandBack[BufferSet::IndexOf(b)] = stream->PositionFrames();
        handBacks.Note(b);
      },
      &result);
  ASSERT_TRUE(stream) << velmora::audio::ResultText(result);
  for (auto& header : buffers.headers) ASSERT_EQ(stream->Queue(&header), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(frames.size())) << "only " << handBacks.Count() << " came back";
  EXPECT_EQ(handBacks.Order(), Iota(frames.size()));
  // Hand-backs run on the stream's own thread, not on the thread that queued.
  EXPECT_NE(handBacks.Thread(), std::this_thread::get_id());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_GE(positionAtHandBack[i], endFrame[i]) << "buffer " << i << " came back before it sounded";
  }
  EXPECT_EQ(stream->PositionFrames(), total);
  // Closing after every buffer has come back must hand nothing back again. It also ends the
  // recording that Played reads.
  stream.reset();
  EXPECT_EQ(handBacks.Count(), frames.size()) << "closing handed a buffer back twice";

  std::vector<uint8_t> queued;
  for (const auto& c : contents) queued.insert(queued.end(), c.begin(), c.end());
  const testsupport::WavFile wav = Played();
  EXPECT_EQ(wav.channels, format.channels);
  EXPECT_EQ(wav.sampleRate, format.sampleRate);
  EXPECT_EQ(wav.bitsPerSample, format.bitsPerSample);
  EXPECT_EQ(wav.dataDeclaredSize, queued.size());
  // The RIFF size is the data size plus 36, the rest of a plain PCM WAV header after the RIFF size
  // field.
  EXPECT_EQ(wav.riffSize, queued.size() + 36);
  EXPECT_TRUE(wav.data == queued) << "played bytes differ from the queued bytes";
}

// Each instance is named after its case, for example
// Formats/VirtualOutputFormats.PlaysEveryBufferOnceInOrderAndRecordsItExactly/mono8.
INSTANTIATE_TEST_SUITE_P(
    Formats, VirtualOutputFormats,
    ::testing::Values(FormatCase{{44100, 2, 16}, "cd"}, FormatCase{{22050, 1, 16}, "mono16"},
                      FormatCase{{8000, 1, 8}, "mono8"}, FormatCase{{11025, 2, 8}, "stereo8"}),
    [](const auto& info) { return std::string(info.param.name); });

// The engines refill from the callback: a ring of three buffers carries a long sound.
TEST_F(VirtualOutput, CallbackQueuesTheNextBuffers) {
  auto env = Use("50");
  const PcmFormat format{44100, 2, 16};
  // 4 × 44100 × 2 is 352800 bytes. At 4096 bytes per block that makes 86 full blocks and a last
  // block of 544 bytes.
  const std::vector<uint8_t> sound = RandomBytes(4 * 44100 * 2, 7);  // 2 s
  constexpr size_t kBlock = 4096;
  std::vector<std::vector<uint8_t>> ring(3, std::vector<uint8_t>(kBlock));
  std::vector<Buffer> headers(3);
  // mutex guards next, outstanding and streamPtr, which this thread and the callback both touch.
  std::mutex mutex;
  std::condition_variable finished;
  size_t next = 0;
  // outstanding counts the slots still with the stream. A slot that comes back with nothing left
  // to play lowers it, and the last such slot wakes the waiting thread.
  size_t outstanding = 0;
  OutputStream* streamPtr = nullptr;

  // Fills one ring slot with the next piece of the sound; false when none is left.
  auto fill = [&](Buffer* b) {
    if (next >= sound.size()) return false;
    const size_t n = std::min(kBlock, sound.size() - next);
    std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(next), n, b->data);
    // The last piece can be shorter than kBlock, so bytes is set on every fill.
    b->bytes = static_cast<uint32_t>(n);
    next += n;
    return true;
  };
  HandBacks handBacks;
  auto stream = OutputStream::Open(0, format, [&](Buffer* b) {
    handBacks.Note(b);
    std::lock_guard lock(mutex);
    if (fill(b)) {
      // Queue runs from inside the callback on the stream's thread; this is the refill the test
      // checks.
      EXPECT_EQ(streamPtr->Queue(b), Result::Ok);
    } else if (--outstanding == 0) {
      finished.notify_all();
    }
  });
  ASSERT_TRUE(stream);
  {
    // The lock is held while the first three slots go in. A callback that fires early waits until
    // streamPtr is set and outstanding counts all three.
    std::lock_guard lock(mutex);
    streamPtr = stream.get();
    for (size_t i = 0; i < 3; ++i) {
      headers[i].data = ring[i].data();
      // These headers are built by hand rather than through BufferSet. The order check below
      // expects the slots to cycle 0, 1, 2, 0 and so on.
      headers[i].user = reinterpret_cast<void*>(i);
      ASSERT_TRUE(fill(&headers[i]));
      ++outstanding;
      ASSERT_EQ(stream->Queue(&headers[i]), Result::Ok);
    }
  }
  {
    std::unique_lock lock(mutex);
    // The predicate also covers a last hand-back that happened before the wait began. Otherwise
    // give up after 20 s.
    ASSERT_TRUE(finished.wait_for(lock, 20s, [&] { return outstanding == 0; }));
  }
  const std::vector<size_t> order = handBacks.Order();
  // Each slot is queued again right after its hand-back, so the ring plays in strict rotation.
  for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i % 3) << "at hand-back " << i;
  // 352800 bytes at 4 bytes per frame is 88200 frames.
  EXPECT_EQ(stream->PositionFrames(), sound.size() / 4);
  stream.reset();
  EXPECT_TRUE(Played().data == sound) << "the ring did not play the sound as it was";
}

// Reset hands back every buffer before it returns, played or not, in order, and
// starts the position again; the stream plays on afterwards.
TEST_F(VirtualOutput, ResetHandsBackEveryBufferBeforeReturning) {
  // At speed 1, eight 0.1 s buffers take 0.8 s. That leaves the Reset time to find most of them
  // unplayed.
  auto env = Use("1");
  const PcmFormat format{44100, 2, 16};
  std::vector<std::vector<uint8_t>> contents;
  for (int i = 0; i < 8; ++i) contents.push_back(RandomBytes(4 * 4410, 100 + i));  // 0.1 s each
  BufferSet buffers(contents);
  HandBacks handBacks;
  auto stream = Open(format, handBacks);
  ASSERT_TRUE(stream);
  for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(1)) << "the first buffer never finished";
  const uint64_t before = stream->PositionFrames();
  // The first hand-back means all 4410 of its frames have sounded.
  EXPECT_GE(before, 4410u);
  stream->Reset();
  EXPECT_EQ(handBacks.Order(), Iota(8)) << "reset returned before handing every buffer back";
  EXPECT_EQ(stream->PositionFrames(), 0u);

  BufferSet again({RandomBytes(4 * 441, 9)});
  ASSERT_EQ(stream->Queue(&again.headers[0]), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(9));
  EXPECT_EQ(stream->PositionFrames(), 441u);
  stream.reset();
  // The file holds what sounded: part of the first run, then the whole second buffer.
  const testsupport::WavFile wav = Played();
  // The file holds at least what sounded before the reset plus the whole new buffer. It holds less
  // than all eight first buffers, so the reset cut the rest.
  ASSERT_GE(wav.data.size(), before * 4 + 441 * 4);
  EXPECT_LT(wav.data.size(), 8u * 4410 * 4);
  EXPECT_TRUE(std::equal(again.memory[0].begin(), again.memory[0].end(),
                         wav.data.end() - static_cast<std::ptrdiff_t>(again.memory[0].size())));
  // The first buffer had fully sounded, so its bytes open the file.
  EXPECT_TRUE(std::equal(wav.data.begin(), wav.data.begin() + 4410 * 4, contents[0].begin()));
}

// Closing a stream with a queue hands every buffer back once.
TEST_F(VirtualOutput, CloseHandsBackTheQueue) {
  auto env = Use("1");
  // Two 1 s buffers and a one-frame buffer: at speed 1, playing them out would take over 2 s.
  BufferSet buffers({RandomBytes(4 * 44100, 1), RandomBytes(4 * 44100, 2), RandomBytes(4, 3)});
  HandBacks handBacks;
  auto stream = Open({44100, 2, 16}, handBacks);
  ASSERT_TRUE(stream);
  for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
  std::this_thread::sleep_for(50ms);  // let the first buffer start sounding
  const auto start = Clock::now();
  stream.reset();
  // Closing must drop the unplayed sound rather than wait the roughly 2 s it would take.
  EXPECT_LT(Clock::now() - start, 1s) << "closing waited for the sound";
  EXPECT_EQ(handBacks.Order(), Iota(3));
}

// Pause holds the position; Restart goes on; a reset while paused stays paused.
TEST_F(VirtualOutput, PauseHoldsThePosition) {
  auto env = Use("1");
  // 4 × 44100 / 2 bytes is 22050 frames, or half a second at 44100 Hz.
  BufferSet buffers({RandomBytes(4 * 44100 / 2, 1), RandomBytes(4 * 44100 / 2, 2)});  // 2 x 0.5 s
  HandBacks handBacks;
  auto stream = Open({44100, 2, 16}, handBacks);
  ASSERT_TRUE(stream);
  ASSERT_EQ(stream->Queue(&buffers.headers[0]), Result::Ok);
  std::this_thread::sleep_for(100ms);
  stream->Pause();
  EXPECT_TRUE(stream->Paused());
  const uint64_t held = stream->PositionFrames();
  EXPECT_GT(held, 0u);
  // After about 100 ms the held position lies strictly between 0 and the buffer's 22050 frames.
  EXPECT_LT(held, 44100u / 2);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(stream->PositionFrames(), held) << "the position moved while paused";
  EXPECT_EQ(handBacks.Count(), 0u);

  stream->Restart();
  EXPECT_FALSE(stream->Paused());
  ASSERT_TRUE(handBacks.WaitFor(1, 5s));
  EXPECT_EQ(stream->PositionFrames(), 44100u / 2);

  stream->Pause();
  // Queued while paused, this buffer cannot play. The Reset below hands it back unplayed.
  ASSERT_EQ(stream->Queue(&buffers.headers[1]), Result::Ok);
  stream->Reset();
  EXPECT_EQ(handBacks.Order(), Iota(2));
  EXPECT_TRUE(stream->Paused()) << "reset ended the pause";

  // Restarted after that reset, the stream plays again from position 0.
  stream->Restart();
  ASSERT_EQ(stream->Queue(&buffers.headers[1]), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(3, 5s)) << "no sound after pause, reset and restart";
  // Position 0 after the reset plus this buffer's 22050 frames gives 22050.
  EXPECT_EQ(stream->PositionFrames(), 44100u / 2);
}

// A restart that follows a paused reset at once still plays.
TEST_F(VirtualOutput, RestartRightAfterAPausedResetPlays) {
  auto env = Use("50");
  BufferSet buffers({RandomBytes(4 * 441, 1)});
  HandBacks handBacks;
  auto stream = Open({44100, 2, 16}, handBacks);
  ASSERT_TRUE(stream);
  // Each of the twenty rounds must produce exactly one more hand-back. A restart lost after a
  // paused reset shows up as a timeout.
  for (size_t round = 1; round <= 20; ++round) {
    stream->Pause();
    stream->Reset();
    stream->Restart();
    ASSERT_EQ(stream->Queue(&buffers.headers[0]), Result::Ok);
    ASSERT_TRUE(handBacks.WaitFor(round, 5s)) << "no sound in round " << round;
  }
}

// Volume scales each channel; full volume leaves the bytes alone (checked above).
TEST_F(VirtualOutput, VolumeScalesEachChannel) {
  auto env = Use("50");
  std::vector<int16_t> samples;
  for (int i = 0; i < 1000; ++i) {
    // Left rises from -15000 and right falls from 20000 in steps of 30. Over 1000 frames both stay
    // within int16 range.
    samples.push_back(static_cast<int16_t>(i * 30 - 15000));
    samples.push_back(static_cast<int16_t>(20000 - i * 30));
  }
  BufferSet buffers({testsupport::ToBytes(samples)});
  HandBacks handBacks;
  auto stream = Open({44100, 2, 16}, handBacks);
  ASSERT_TRUE(stream);
  // The checks below expect 32768 to halve each left sample, within 1, and 0 to silence the right
  // channel.
  stream->SetVolume(32768, 0);
  uint32_t left = 0, right = 1;
  stream->GetVolume(&left, &right);
  EXPECT_EQ(left, 32768u);
  EXPECT_EQ(right, 0u);
  ASSERT_EQ(stream->Queue(&buffers.headers[0]), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(1));
  // This is set only after the buffer came back, so it cannot touch the recording. It checks that
  // each channel is clamped to kMaxVolume.
  stream->SetVolume(70000, 99999);
  stream->GetVolume(&left, &right);
  EXPECT_EQ(left, velmora::audio::kMaxVolume);
  EXPECT_EQ(right, velmora::audio::kMaxVolume);
  stream.reset();
  const std::vector<int16_t> played = Played().Samples16();
  ASSERT_EQ(played.size(), samples.size());
  for (size_t i = 0; i < samples.size(); i += 2) {
    EXPECT_NEAR(played[i], samples[i] / 2, 1) << "left at " << i;
    EXPECT_EQ(played[i + 1], 0) << "right at " << i;
  }
  // Volume is applied only on the way to the recording; the caller's bytes stay as they were.
  EXPECT_EQ(buffers.memory[0], testsupport::ToBytes(samples)) << "volume changed the caller's buffer";
}

// The volume belongs to the device: a later stream starts with it, and streams that
// play at the same time share it.
TEST_F(VirtualOutput, VolumeBelongsToTheDevice) {
  auto env = Use("50");
  HandBacks handBacks;
  // The destructor opens a throwaway stream and restores full volume. Then the device volume set
  // here cannot reach later tests, even when an ASSERT returns early.
  struct RestoreFullVolume {
    ~RestoreFullVolume() {
      auto s = OutputStream::Open(0, {}, nullptr);
      if (s) s->SetVolume(velmora::audio::kMaxVolume, velmora::audio::kMaxVolume);
    }
  } restore;
  uint32_t left = 0, right = 0;
  {
    // first closes at the end of this block, before second opens, so the volume must outlive it.
    auto first = Open({44100, 2, 16}, handBacks);
    ASSERT_TRUE(first);
    first->SetVolume(1000, 2000);
  }
  auto second = Open({22050, 1, 16}, handBacks);
  ASSERT_TRUE(second);
  second->GetVolume(&left, &right);
  EXPECT_EQ(left, 1000u);
  EXPECT_EQ(right, 2000u);
  // third plays alongside second in another format; its SetVolume is read back through second.
  auto third = Open({44100, 2, 8}, handBacks);
  ASSERT_TRUE(third);
  third->SetVolume(3000, 4000);
  second->GetVolume(&left, &right);
  EXPECT_EQ(left, 3000u);
  EXPECT_EQ(right, 4000u);
}

// A second stream appends to the file the first one left.
TEST_F(VirtualOutput, LaterStreamsAppendToTheRecording) {
  auto env = Use("50");
  const std::vector<uint8_t> first = RandomBytes(4 * 1000, 1), second = RandomBytes(4 * 777, 2);
  // Each pass opens a new stream on the same played.wav, and the second must append to the first.
  for (const auto* sound : {&first, &second}) {
    BufferSet buffers({*sound});
    HandBacks handBacks;
    auto stream = Open({44100, 2, 16}, handBacks);
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->Queue(&buffers.headers[0]), Result::Ok);
    ASSERT_TRUE(handBacks.WaitFor(1));
  }
  std::vector<uint8_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  const testsupport::WavFile wav = Played();
  // The declared size counts both streams' bytes, so the header must be updated when a stream
  // appends.
  EXPECT_EQ(wav.dataDeclaredSize, both.size());
  EXPECT_TRUE(wav.data == both);
}

// Streams opened and closed on several threads at once share the recording: nothing
// they played is lost or written over.
TEST_F(VirtualOutput, StreamsOnManyThreadsShareTheRecording) {
  auto env = Use("50");
  constexpr int kThreads = 3, kRounds = 8;
  constexpr uint32_t kFrames = 441;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread fills its buffers with its own byte value t + 1. Counting each value
        // afterwards finds lost or overwritten data.
        BufferSet buffers({std::vector<uint8_t>(4 * kFrames, static_cast<uint8_t>(t + 1))});
        HandBacks handBacks;
        auto stream = Open({44100, 2, 16}, handBacks);
        ASSERT_TRUE(stream);
        ASSERT_EQ(stream->Queue(&buffers.headers[0]), Result::Ok);
        ASSERT_TRUE(handBacks.WaitFor(1));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const testsupport::WavFile wav = Played();
  // 3 threads × 8 rounds × 1764 bytes is 42336 bytes.
  EXPECT_EQ(wav.dataDeclaredSize, kThreads * kRounds * 4 * kFrames);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(std::count(wav.data.begin(), wav.data.end(), static_cast<uint8_t>(t + 1)),
              kRounds * 4 * kFrames)
        << "bytes of thread " << t << " lost";
  }
}

// The clock runs in real time, or `speed` times faster (loose bounds: shared CI machines).
TEST_F(VirtualOutput, ClockFollowsRealTimeAndTheSpeedFactor) {
  struct Case {
    const char* speed;
    double seconds;  // of sound
    double minWall, maxWall;
  };
  // At speed 1, 0.6 s of sound should take between 0.5 and 3 s of wall time. At speed 8, 2.4 s of
  // sound is about 0.3 s, allowed between 0.15 and 1.5 s.
  for (const Case& c : {Case{"1", 0.6, 0.5, 3.0}, Case{"8", 2.4, 0.15, 1.5}}) {
    SCOPED_TRACE(std::string("speed ") + c.speed);
    auto env = Use(c.speed);
    const uint32_t frames = static_cast<uint32_t>(c.seconds * 44100);
    // frames - frames / 2 puts any odd frame into the second buffer, so the two buffers together
    // hold exactly frames.
    BufferSet buffers({RandomBytes(4 * frames / 2, 1), RandomBytes(4 * (frames - frames / 2), 2)});
    HandBacks handBacks;
    auto stream = Open({44100, 2, 16}, handBacks);
    ASSERT_TRUE(stream);
    // Timing starts before the first Queue, so the wall time covers the whole sound.
    const auto start = Clock::now();
    for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
    ASSERT_TRUE(handBacks.WaitFor(2));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(wall, c.minWall);
    EXPECT_LE(wall, c.maxWall);
    EXPECT_EQ(stream->PositionFrames(), frames);
  }
}

}  // namespace

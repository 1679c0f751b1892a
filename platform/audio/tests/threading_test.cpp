// Streams driven from several threads at once: resets and closes while a callback
// runs, calls made from inside the callback, queues filled from many threads.
#include <gtest/gtest.h>

#include <testsupport/tempdir.h>

#include "audio_test_support.h"

namespace {

using namespace audiotest;
using velmora::audio::InputStream;
using velmora::audio::OutputStream;
using velmora::audio::PcmFormat;
using velmora::audio::Result;

const PcmFormat kCd{44100, 2, 16};

std::vector<std::vector<uint8_t>> Blocks(size_t count, size_t frames) {
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t i = 0; i < count; ++i) {
    blocks.push_back(RandomBytes(frames * 4, static_cast<uint32_t>(i)));
  }
  return blocks;
}

// Waits until the stream's thread has let go of the callback (it holds `token`).
void WaitUntilReleased(const std::weak_ptr<int>& token) {
  FinishesWithin(5s, "the stream thread's end", [&] {
    while (!token.expired()) std::this_thread::sleep_for(1ms);  // nothing to wait on instead
  });
}

class Threading : public ::testing::Test {
 protected:
  AudioEnvironment env{Settings{{"VELMORA_AUDIO", "virtual"}, {"VELMORA_AUDIO_SPEED", "20"}}};
};

// Reset from the caller's thread while the callback is busy: no deadlock, every buffer back.
TEST_F(Threading, OutputResetWhileTheCallbackRuns) {
  BufferSet buffers(Blocks(6, 2205));
  HandBacks handBacks;
  std::atomic<bool> inCallback{false};
  auto stream = OutputStream::Open(0, kCd, [&](Buffer* b) {
    if (BufferSet::IndexOf(b) == 0) {
      inCallback = true;
      std::this_thread::sleep_for(100ms);  // a slow callback: the reset arrives meanwhile
    }
    handBacks.Note(b);
  });
  ASSERT_TRUE(stream);
  for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
  FinishesWithin(5s, "waiting for the first callback", [&] {
    while (!inCallback) std::this_thread::sleep_for(1ms);  // polled: the flag is the signal
  });
  FinishesWithin(5s, "Reset", [&] { stream->Reset(); });
  EXPECT_EQ(handBacks.Order(), Iota(6));
  FinishesWithin(5s, "close", [&] { stream.reset(); });
  EXPECT_EQ(handBacks.Count(), 6u);
}

// Reset called inside the callback hands the rest back right after that callback,
// without re-entering it.
TEST_F(Threading, OutputResetFromInsideTheCallback) {
  BufferSet buffers(Blocks(5, 441));
  HandBacks handBacks;
  OutputStream* self = nullptr;
  std::mutex selfMutex;
  auto stream = OutputStream::Open(0, kCd, [&](Buffer* b) {
    const size_t index = BufferSet::IndexOf(b);  // the test may free b once it is noted
    handBacks.Note(b);
    if (index == 1) {
      std::lock_guard lock(selfMutex);
      FinishesWithin(2s, "Reset inside the callback", [&] { self->Reset(); });
    }
  });
  ASSERT_TRUE(stream);
  {
    std::lock_guard lock(selfMutex);
    self = stream.get();
  }
  for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(5));
  EXPECT_EQ(handBacks.Order(), Iota(5));
  EXPECT_EQ(stream->PositionFrames(), 0u);
  // The stream still works.
  BufferSet more(Blocks(1, 100));
  ASSERT_EQ(stream->Queue(&more.headers[0]), Result::Ok);
  ASSERT_TRUE(handBacks.WaitFor(6));
  EXPECT_EQ(stream->PositionFrames(), 100u);
}

// Closing the stream from inside its own callback: the rest comes back on the stream's
// thread after that callback, and the thread then ends by itself.
TEST_F(Threading, OutputClosedFromInsideTheCallback) {
  BufferSet buffers(Blocks(4, 441));
  HandBacks handBacks;
  auto holder = std::make_shared<std::unique_ptr<OutputStream>>();
  std::mutex holderMutex;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  *holder = OutputStream::Open(0, kCd, [&, token](Buffer* b) {
    const size_t index = BufferSet::IndexOf(b);
    handBacks.Note(b);
    if (index == 0) {
      std::lock_guard lock(holderMutex);
      FinishesWithin(2s, "close inside the callback", [&] { holder->reset(); });
    }
  });
  token.reset();
  ASSERT_TRUE(*holder);
  {
    std::lock_guard lock(holderMutex);
    for (auto& h : buffers.headers) ASSERT_EQ((*holder)->Queue(&h), Result::Ok);
  }
  ASSERT_TRUE(handBacks.WaitFor(4));
  EXPECT_EQ(handBacks.Order(), Iota(4));
  WaitUntilReleased(watch);
  EXPECT_EQ(handBacks.Count(), 4u);
}

// The engines' stop: a callback that refills until told to stop, then a Reset. Every
// Queue is matched by exactly one hand-back and the reset ends.
TEST_F(Threading, OutputStopWhileTheCallbackRefills) {
  BufferSet ring(Blocks(3, 441));
  std::atomic<bool> stopped{false};
  std::atomic<int> queued{0}, handedBack{0};
  std::mutex streamMutex;
  OutputStream* self = nullptr;
  auto stream = OutputStream::Open(0, kCd, [&](Buffer* b) {
    ++handedBack;
    if (stopped) return;
    std::lock_guard lock(streamMutex);
    if (self->Queue(b) == Result::Ok) ++queued;
  });
  ASSERT_TRUE(stream);
  {
    std::lock_guard lock(streamMutex);
    self = stream.get();
    for (auto& h : ring.headers) {
      ASSERT_EQ(stream->Queue(&h), Result::Ok);
      ++queued;
    }
  }
  std::this_thread::sleep_for(150ms);  // let the ring go round a few times
  stopped = true;
  FinishesWithin(5s, "Reset of a refilling stream", [&] { stream->Reset(); });
  EXPECT_GT(queued.load(), 3);
  EXPECT_EQ(handedBack.load(), queued.load());
  stream.reset();
  EXPECT_EQ(handedBack.load(), queued.load());
}

// Queue from several threads while others pause, restart, set the volume and read the
// position: every buffer comes back once, each thread's buffers in its own order.
TEST_F(Threading, OutputTakesCallsFromManyThreads) {
  constexpr size_t kThreads = 4, kEach = 40;
  BufferSet buffers(Blocks(kThreads * kEach, 64));
  HandBacks handBacks;
  auto stream = OutputStream::Open(0, kCd, [&](Buffer* b) { handBacks.Note(b); });
  ASSERT_TRUE(stream);
  std::atomic<bool> queueing{true};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < kEach; ++i) {
        EXPECT_EQ(stream->Queue(&buffers.headers[t * kEach + i]), Result::Ok);
      }
    });
  }
  std::thread fiddler([&] {
    uint64_t last = 0;
    for (uint32_t i = 0; queueing; ++i) {
      if (i % 2) stream->Pause(); else stream->Restart();
      stream->SetVolume(velmora::audio::kMaxVolume, velmora::audio::kMaxVolume - i % 2);
      uint32_t l, r;
      stream->GetVolume(&l, &r);
      const uint64_t position = stream->PositionFrames();
      EXPECT_GE(position, last) << "the position went backwards";
      last = position;
      std::this_thread::sleep_for(1ms);
    }
  });
  for (auto& t : threads) t.join();
  queueing = false;
  fiddler.join();
  // The volume belongs to the device and outlives this stream: leave it at full.
  stream->SetVolume(velmora::audio::kMaxVolume, velmora::audio::kMaxVolume);
  stream->Restart();
  ASSERT_TRUE(handBacks.WaitFor(kThreads * kEach));
  const std::vector<size_t> order = handBacks.Order();
  std::vector<size_t> seen(kThreads, 0);
  for (size_t index : order) {
    const size_t t = index / kEach;
    EXPECT_EQ(index % kEach, seen[t]++) << "thread " << t << "'s buffers out of order";
  }
  EXPECT_EQ(stream->PositionFrames(), kThreads * kEach * 64);
}

// The input side: reset while the callback runs, reset inside the callback, close
// inside the callback.
TEST_F(Threading, InputResetWhileTheCallbackRuns) {
  BufferSet buffers(std::vector<std::vector<uint8_t>>(5, std::vector<uint8_t>(4 * 441)));
  HandBacks handBacks;
  std::atomic<bool> inCallback{false};
  auto stream = InputStream::Open(0, kCd, [&](Buffer* b) {
    if (BufferSet::IndexOf(b) == 0) {
      inCallback = true;
      std::this_thread::sleep_for(100ms);  // a slow callback: the reset arrives meanwhile
    }
    handBacks.Note(b);
  });
  ASSERT_TRUE(stream);
  for (auto& h : buffers.headers) ASSERT_EQ(stream->Queue(&h), Result::Ok);
  ASSERT_EQ(stream->Start(), Result::Ok);
  FinishesWithin(5s, "waiting for the first callback", [&] {
    while (!inCallback) std::this_thread::sleep_for(1ms);  // polled: the flag is the signal
  });
  FinishesWithin(5s, "Reset", [&] { stream->Reset(); });
  EXPECT_EQ(handBacks.Order(), Iota(5));
  EXPECT_EQ(handBacks.Recorded()[0], 4u * 441);
}

TEST_F(Threading, InputResetAndCloseFromInsideTheCallback) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "reset");
    BufferSet buffers(std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(4 * 441)));
    HandBacks handBacks;
    auto holder = std::make_shared<std::unique_ptr<InputStream>>();
    std::mutex holderMutex;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    *holder = InputStream::Open(0, kCd, [&, token, close](Buffer* b) {
      const size_t index = BufferSet::IndexOf(b);
      handBacks.Note(b);
      if (index != 0) return;
      std::lock_guard lock(holderMutex);
      FinishesWithin(2s, "call inside the callback", [&] {
        if (close) holder->reset(); else (*holder)->Reset();
      });
    });
    token.reset();
    ASSERT_TRUE(*holder);
    {
      std::lock_guard lock(holderMutex);
      for (auto& h : buffers.headers) ASSERT_EQ((*holder)->Queue(&h), Result::Ok);
      ASSERT_EQ((*holder)->Start(), Result::Ok);
    }
    ASSERT_TRUE(handBacks.WaitFor(4));
    EXPECT_EQ(handBacks.Order(), Iota(4));
    const std::vector<uint32_t> recorded = handBacks.Recorded();
    EXPECT_EQ(recorded[0], 4u * 441);
    EXPECT_LT(recorded[1], 4u * 441) << "recording went on after the reset";
    {
      std::lock_guard lock(holderMutex);
      holder->reset();
    }
    WaitUntilReleased(watch);
  }
}

}  // namespace

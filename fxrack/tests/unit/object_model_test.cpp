/*
 * Tests for the object table, for chains of processing objects and for source objects with their
 * feeding thread. Kinds are listed by id and name, and reserved kinds have no make function, so
 * CreateObject returns null for them and for unknown ids. A processing object forwards Request and
 * Process to the object it is connected to, and returns 0 while unconnected. A source's Play
 * starts a thread that calls FeedStep repeatedly; Pause, Resume and Stop change its state, and
 * Stop must collect the thread even after the source has finished or is blocked in a wait. A stop
 * flag published by StopScope is seen only on the publishing thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/feeding_thread.h"
#include "core/object_table.h"
#include "core/result.h"
#include "core/source_object.h"

namespace velmora::fxrack {
namespace {

using namespace std::chrono_literals;

TEST(ObjectTable, EveryIdAndNameIsListedOnce) {
  std::set<int32_t> ids;
  std::set<std::string> names;
  for (const ObjectKind& kind : ObjectKinds()) {
    EXPECT_TRUE(ids.insert(kind.id).second) << "id " << kind.id << " twice";
    EXPECT_TRUE(names.insert(kind.name).second) << kind.name << " twice";
  }
  std::set<int32_t> expected;
  // Ids 31 and 32 are absent from the table, so the expected set skips them.
  for (int32_t id = 1; id <= 30; ++id) expected.insert(id);
  for (int32_t id = 33; id <= 35; ++id) expected.insert(id);
  EXPECT_EQ(ids, expected);
}

TEST(ObjectTable, IdsOutsideTheTableCreateNothing) {
  for (int32_t id : {-1, 0, 31, 32, 36, 1000}) {
    EXPECT_EQ(CreateObject(id), nullptr) << "id " << id;
  }
}

TEST(ObjectTable, BuiltKindsCreateObjectsAndReservedOnesNothing) {
  for (const ObjectKind& kind : ObjectKinds()) {
    std::unique_ptr<Node> object(CreateObject(kind.id));
    // A kind without a make function is reserved and creates nothing.
    EXPECT_EQ(object != nullptr, kind.make != nullptr) << kind.name;
  }
}

// Records what reaches the end of a chain.
class CountingSink : public ProcessingObject {
 public:
  int32_t Request() override { return 64; }
  int32_t Process(int32_t frames, float* buffer) override {
    received += frames;
    last = buffer[0];
    return frames;
  }
  int32_t received = 0;
  float last = 0;
};

class Doubler : public ProcessingObject {
 public:
  int32_t Process(int32_t frames, float* buffer) override {
    for (int32_t i = 0; i < frames * 2; ++i) buffer[i] *= 2;
    // PassOn returns 0 when no next object is connected, so the doubling is wasted.
    return PassOn(frames, buffer);
  }
};

TEST(ProcessingObject, RequestAndProcessTravelDownTheChain) {
  Doubler first, second;
  CountingSink sink;
  std::vector<float> block(2 * 10, 0.25f);
  EXPECT_EQ(first.Request(), 0) << "unconnected";
  EXPECT_EQ(first.Process(10, block.data()), 0) << "unconnected";
  first.Connect(&second);
  second.Connect(&sink);
  EXPECT_EQ(first.Request(), 64);
  // The unconnected Process above already doubled the block in place, so it is refilled to 0.25.
  std::fill(block.begin(), block.end(), 0.25f);
  EXPECT_EQ(first.Process(10, block.data()), 10);
  EXPECT_EQ(sink.received, 10);
  // Doubled twice, 0.25 becomes 1.0.
  EXPECT_EQ(sink.last, 1.0f);
}

// A source that pushes a counter into its next object and can block inside a wait that
// only a stop request ends.
class TestSource : public SourceObject {
 public:
  explicit TestSource(bool blockInside = false) : blockInside_(blockInside) {}
  ~TestSource() override { StopThread(); }

  int32_t Read(int32_t frames, float*) override { return frames; }
  void SetPos(int32_t position) override { position_ = position; }

  std::atomic<int> steps{0};
  std::atomic<bool> refusePlay{false};
  std::atomic<int> finishAfter{-1};

 protected:
  // A refused Play returns this code and must not start a thread.
  int32_t PrepareToPlay() override { return refusePlay ? FXRACK_NOTHING_TO_DO : FXRACK_OK; }
  Step FeedStep() override {
    const int step = ++steps;
    if (blockInside_) {
      std::unique_lock lock(mutex_);
      // The condition variable is never notified and the predicate is always false, so only a stop
      // request ends this wait.
      WaitUnlessStopped(lock, never_, [] { return false; });
      return Step::kFed;
    }
    // Ends the thread at step finishAfter, so finishAfter = 3 gives exactly 3 steps.
    if (finishAfter >= 0 && step >= finishAfter) return Step::kFinished;
    return Step::kIdle;
  }
  std::chrono::microseconds IdleWait() const override { return 1ms; }

 private:
  const bool blockInside_;
  std::mutex mutex_;
  std::condition_variable never_;
  std::atomic<int32_t> position_{0};
};

template <typename Predicate>
bool Eventually(Predicate predicate) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(SourceObject, StatesFollowPlayPauseResumeStop) {
  TestSource source;
  EXPECT_EQ(source.GetState(), SourceObject::kStoppedOrEnded);
  EXPECT_EQ(source.Stop(), FXRACK_NOT_PLAYING) << "no thread yet";
  ASSERT_EQ(source.Play(), FXRACK_OK);
  EXPECT_EQ(source.GetState(), SourceObject::kPlaying);
  ASSERT_TRUE(Eventually([&] { return source.steps > 3; }));
  source.Pause();
  EXPECT_EQ(source.GetState(), SourceObject::kPaused);
  std::this_thread::sleep_for(20ms);  // let a step that was under way finish
  const int pausedAt = source.steps;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(source.steps, pausedAt) << "a paused source does not feed";
  source.Resume();
  EXPECT_EQ(source.GetState(), SourceObject::kPlaying);
  ASSERT_TRUE(Eventually([&] { return source.steps > pausedAt; }));
  EXPECT_EQ(source.Stop(), FXRACK_OK);
  EXPECT_EQ(source.GetState(), SourceObject::kStoppedOrEnded);
  EXPECT_EQ(source.Stop(), FXRACK_NOT_PLAYING);
}

TEST(SourceObject, AFinishedSourceReportsStoppedUntilStopCollectsIt) {
  TestSource source;
  source.finishAfter = 3;
  ASSERT_EQ(source.Play(), FXRACK_OK);
  ASSERT_TRUE(Eventually([&] { return source.GetState() == SourceObject::kStoppedOrEnded; }));
  EXPECT_EQ(source.steps, 3);
  // A finished thread still has to be collected, so Stop returns OK rather than NOT_PLAYING.
  EXPECT_EQ(source.Stop(), FXRACK_OK) << "the thread still exists until Stop";
  // Play starts over.
  source.steps = 0;
  ASSERT_EQ(source.Play(), FXRACK_OK);
  ASSERT_TRUE(Eventually([&] { return source.GetState() == SourceObject::kStoppedOrEnded; }));
  EXPECT_EQ(source.steps, 3);
  EXPECT_EQ(source.Stop(), FXRACK_OK);
}

TEST(SourceObject, RefusedPlayStartsNoThread) {
  TestSource source;
  source.refusePlay = true;
  EXPECT_EQ(source.Play(), FXRACK_NOTHING_TO_DO);
  EXPECT_EQ(source.GetState(), SourceObject::kStoppedOrEnded);
  EXPECT_EQ(source.Stop(), FXRACK_NOT_PLAYING);
}

TEST(SourceObject, StopEndsAThreadBlockedInsideTheGraph) {
  // Repeated rounds catch a stop that races with the thread entering its wait.
  for (int round = 0; round < 20; ++round) {
    TestSource source(/*blockInside=*/true);
    ASSERT_EQ(source.Play(), FXRACK_OK);
    ASSERT_TRUE(Eventually([&] { return source.steps > 0; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(source.Stop(), FXRACK_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "round " << round;
  }
}

TEST(SourceObject, DestroyingAPlayingSourceEndsItsThread) {
  for (int round = 0; round < 20; ++round) {
    // Even rounds block inside FeedStep and odd ones idle, and the destructor must end both kinds
    // of thread.
    auto source = std::make_unique<TestSource>(round % 2 == 0);
    ASSERT_EQ(source->Play(), FXRACK_OK);
    source.reset();
  }
}

TEST(FeedingThread, StopIsOnlySeenOnTheThreadThatPublishedIt) {
  EXPECT_FALSE(StopRequested());
  std::atomic<bool> flag{true};
  {
    StopScope scope(&flag);
    EXPECT_TRUE(StopRequested());
    // With the flag set, the sleep returns false instead of completing; with no stop it returns
    // true.
    EXPECT_FALSE(SleepUnlessStopped(100ms));
    std::thread other([] { EXPECT_FALSE(StopRequested()); });
    other.join();
  }
  EXPECT_FALSE(StopRequested());
  EXPECT_TRUE(SleepUnlessStopped(1ms));
}

}  // namespace
}  // namespace velmora::fxrack

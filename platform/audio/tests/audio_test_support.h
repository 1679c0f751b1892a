// Helpers shared by the audio layer's tests: the environment that selects a back end,
// and a recorder of the buffers a stream hands back.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "velmora/audio.h"

namespace audiotest {

using namespace std::chrono_literals;
using velmora::audio::Buffer;

// Sets the audio variables for the life of the object (unset when the value is empty)
// and makes the layer read them again; the old values come back afterwards.
using Settings = std::map<std::string, std::string>;

class AudioEnvironment {
 public:
  explicit AudioEnvironment(Settings values) {
    for (const char* name :
         {"VELMORA_AUDIO", "VELMORA_AUDIO_OUT", "VELMORA_AUDIO_IN", "VELMORA_AUDIO_SPEED"}) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      Set(name, values.count(name) ? values[name] : "");
    }
    velmora::audio::detail::ReloadConfig();
  }
  AudioEnvironment(const AudioEnvironment&) = delete;
  AudioEnvironment& operator=(const AudioEnvironment&) = delete;
  ~AudioEnvironment() {
    for (auto& [name, value] : saved_) Set(name, value.value_or(""));
    velmora::audio::detail::ReloadConfig();
  }

 private:
  static void Set(const std::string& name, const std::string& value) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// Caller-owned buffers with their memory; `user` holds the buffer's index.
struct BufferSet {
  std::vector<std::vector<uint8_t>> memory;
  std::vector<Buffer> headers;

  explicit BufferSet(const std::vector<std::vector<uint8_t>>& contents) : memory(contents) {
    headers.resize(memory.size());
    for (size_t i = 0; i < memory.size(); ++i) {
      headers[i].data = memory[i].data();
      headers[i].bytes = static_cast<uint32_t>(memory[i].size());
      headers[i].user = reinterpret_cast<void*>(i);
    }
  }
  static size_t IndexOf(const Buffer* buffer) { return reinterpret_cast<size_t>(buffer->user); }
};

// Collects hand-backs from the stream's thread and checks the callback rules on the way:
// never re-entered, always on one thread that is not the caller's.
class HandBacks {
 public:
  void Note(Buffer* buffer) {
    EXPECT_FALSE(inside_.exchange(true)) << "callback re-entered";
    // Everything, the wake-up included, under the lock: the waiter may destroy this
    // object as soon as it sees the last hand-back.
    std::lock_guard lock(mutex_);
    const auto self = std::this_thread::get_id();
    if (thread_ == std::thread::id()) thread_ = self;
    EXPECT_EQ(thread_, self) << "callbacks came from more than one thread";
    order_.push_back(BufferSet::IndexOf(buffer));
    recorded_.push_back(buffer->recorded);
    inside_.store(false);
    changed_.notify_all();
  }
  bool WaitFor(size_t count, std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return order_.size() >= count; });
  }
  std::vector<size_t> Order() {
    std::lock_guard lock(mutex_);
    return order_;
  }
  std::vector<uint32_t> Recorded() {
    std::lock_guard lock(mutex_);
    return recorded_;
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return order_.size();
  }
  std::thread::id Thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<size_t> order_;
  std::vector<uint32_t> recorded_;
  std::thread::id thread_;
  std::atomic<bool> inside_{false};
};

// Runs `work` and ends the test program with a message when it takes longer than
// `limit`: a deadlock shows as a failure, not as a hung test.
template <typename Work>
void FinishesWithin(std::chrono::milliseconds limit, const char* what, Work work) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!finished.wait_for(lock, limit, [&] { return done; })) {
      std::fprintf(stderr, "%s did not finish within %lld ms (deadlock?)\n", what,
                   static_cast<long long>(limit.count()));
      std::abort();
    }
  });
  work();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
}

inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<uint8_t>(byte(generator));
  return bytes;
}

inline std::vector<size_t> Iota(size_t count) {
  std::vector<size_t> v(count);
  for (size_t i = 0; i < count; ++i) v[i] = i;
  return v;
}

}  // namespace audiotest

#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Clock.h"

namespace testing_support {

// Every sleep returns at once and moves the clock on; the durations asked
// for are kept, so tests can check how a worker waits without waiting.
class InstantClock final : public os::Clock {
 public:
  std::int64_t NowMs() override {
    std::lock_guard lock(mutex_);
    return nowMs_;
  }
  bool SleepFor(std::chrono::milliseconds duration, os::StopFlag& stop) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
    nowMs_ += duration.count();
    return !stop.IsSet();
  }
  std::vector<std::chrono::milliseconds> Sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  mutable std::mutex mutex_;
  std::int64_t nowMs_ = 1'700'000'000'000;
  std::vector<std::chrono::milliseconds> sleeps_;
};

// Time moves only when the test says so. A sleeper waits until Advance has
// carried the clock past its deadline or its stop flag is set. One worker
// thread sleeping at a time is what it is made for.
class ManualClock final : public os::Clock {
 public:
  std::int64_t NowMs() override {
    std::lock_guard lock(mutex_);
    return nowMs_;
  }

  bool SleepFor(std::chrono::milliseconds duration, os::StopFlag& stop) override {
    std::int64_t deadline = 0;
    {
      std::lock_guard lock(mutex_);
      deadline = nowMs_ + duration.count();
      sleeper_ = &stop;
      durations_.push_back(duration);
    }
    sleepsChanged_.notify_all();
    const bool stopped = stop.WaitUntilSetOr([&] { return NowMs() >= deadline; });
    std::lock_guard lock(mutex_);
    sleeper_ = nullptr;
    return !stopped;
  }

  // How many sleeps have begun, and how long each was asked to be.
  std::vector<std::chrono::milliseconds> Sleeps() const {
    std::lock_guard lock(mutex_);
    return durations_;
  }

  // Waits (really, up to a deadline) until the count-th sleep has begun;
  // false when it did not.
  bool WaitForSleep(std::size_t count) {
    std::unique_lock lock(mutex_);
    return sleepsChanged_.wait_for(lock, std::chrono::seconds{10}, [&] {
      return durations_.size() >= count && (durations_.size() > count || sleeper_ != nullptr);
    });
  }

  // Sets the time (for code that only reads it); a sleeper's deadline is
  // measured against it too.
  void SetNowMs(std::int64_t nowMs) {
    os::StopFlag* sleeper = nullptr;
    {
      std::lock_guard lock(mutex_);
      nowMs_ = nowMs;
      sleeper = sleeper_;
    }
    if (sleeper != nullptr) {
      sleeper->Wake();
    }
  }

  // Moves the clock on and wakes the sleeper; then waits until the worker
  // has gone to sleep again. False when it did not within the deadline.
  bool AdvanceToNextSleep(std::chrono::milliseconds duration) {
    std::size_t next = 0;
    os::StopFlag* sleeper = nullptr;
    {
      std::lock_guard lock(mutex_);
      nowMs_ += duration.count();
      next = durations_.size() + 1;
      sleeper = sleeper_;
    }
    if (sleeper != nullptr) {
      sleeper->Wake();
    }
    return WaitForSleep(next);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable sleepsChanged_;
  std::int64_t nowMs_ = 1'700'000'000'000;
  os::StopFlag* sleeper_ = nullptr;
  std::vector<std::chrono::milliseconds> durations_;
};

}  // namespace testing_support

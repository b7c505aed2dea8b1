#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace os {

// A value handed once from one thread to others that wait for it: an
// answer, a decision, a "ready". The first Set wins; later ones change
// nothing. Shared between the threads (std::shared_ptr) when the setter may
// outlive the waiter. Every member may be called from any thread.
//
//   auto answer = std::make_shared<os::OneShotEvent<bool>>();
//   StartWork([answer](bool isDone) { answer->Set(isDone); });
//   if (const std::optional<bool> isDone = answer->WaitFor(kBound)) ...
template <typename T>
class OneShotEvent {
 public:
  OneShotEvent() = default;
  OneShotEvent(const OneShotEvent&) = delete;
  OneShotEvent& operator=(const OneShotEvent&) = delete;

  // Wakes every waiter; false (the value unchanged) when it was set before.
  bool Set(T value) {
    {
      std::lock_guard lock(mutex_);
      if (value_) {
        return false;
      }
      value_.emplace(std::move(value));
    }
    changed_.notify_all();
    return true;
  }

  // The value when it is set, without waiting.
  std::optional<T> Value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  // Waits as long as it takes.
  T Wait() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return value_.has_value(); });
    return *value_;
  }

  // Waits at most `timeout`; none when it was not set by then.
  std::optional<T> WaitFor(std::chrono::steady_clock::duration timeout) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return value_.has_value(); });
    return value_;
  }

  // Waits until it is set or `giveUp` holds (asked every `kGiveUpCheck`,
  // outside the lock); none when given up. A value set first always wins.
  std::optional<T> WaitUnless(const std::function<bool()>& giveUp) const {
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, kGiveUpCheck, [this] { return value_.has_value(); })) {
      lock.unlock();
      const bool isGivenUp = giveUp();
      lock.lock();
      if (isGivenUp && !value_) {
        return std::nullopt;
      }
    }
    return value_;
  }

  static constexpr std::chrono::milliseconds kGiveUpCheck{50};

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::optional<T> value_;
};

}  // namespace os

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace os {

// A stop request for a worker thread that also wakes the thread out of a
// wait at once. Every member may be called from any thread.
class StopFlag {
 public:
  void Set();
  void Clear() { stopped_ = false; }
  bool IsSet() const { return stopped_; }

  // The flag itself, for code that only polls (an HTTP transfer's cancel flag).
  const std::atomic<bool>& Atomic() const { return stopped_; }

  // Waits up to `duration` for the flag; returns whether it is set.
  bool WaitFor(std::chrono::milliseconds duration);

  // Waits until the flag is set or `ready()` holds, testing `ready` again
  // after every Wake(); returns whether the flag is set.
  template <typename Predicate>
  bool WaitUntilSetOr(Predicate ready) {
    std::unique_lock lock(mutex_);
    wakeUp_.wait(lock, [&] { return IsSet() || ready(); });
    return IsSet();
  }

  // Makes waiters test their condition again.
  void Wake();

 private:
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable wakeUp_;
};

}  // namespace os

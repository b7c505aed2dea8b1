#include "StopFlag.h"

namespace os {

void StopFlag::Set() {
  {
    // Taken so a waiter cannot miss the wake-up between its test and its wait.
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wakeUp_.notify_all();
}

void StopFlag::Wake() {
  { std::lock_guard lock(mutex_); }
  wakeUp_.notify_all();
}

bool StopFlag::WaitFor(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return wakeUp_.wait_for(lock, duration, [&] { return IsSet(); });
}

}  // namespace os

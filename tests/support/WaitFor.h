#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// Polls `condition` until it holds or the deadline passes; returns whether it
// held. Tests assert on the result, so a broken program fails instead of hanging.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds{10}) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{2});
  }
  return true;
}

}  // namespace testing_support
